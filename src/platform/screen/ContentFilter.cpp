#include "platform/screen/ContentFilter.h"

#include <algorithm>

ContentFilter ContentFilter::desktopIndependentWindow(const ShareableWindow &window)
{
    return ContentFilter(Window{window});
}

ContentFilter ContentFilter::displayIncludingApplications(const ShareableDisplay &display,
                                                          const QList<RunningApplication> &applications,
                                                          const QList<ShareableWindow> &exceptingWindows)
{
    return ContentFilter(DisplayIncludingApplications{display, applications, exceptingWindows});
}

ContentFilter ContentFilter::displayExcluding(const ShareableDisplay &display, const QList<RunningApplication> &applications,
                                              const QList<ShareableWindow> &windows)
{
    return ContentFilter(DisplayExcluding{display, applications, windows});
}

namespace {

// Windows of one process belong to one application, whatever each window says its class is.
bool ownedByAny(const ShareableWindow &window, const QList<RunningApplication> &applications)
{
    if (!window.owningApplication)
        return false;
    const RunningApplication &owner = *window.owningApplication;
    return std::any_of(applications.begin(), applications.end(), [&owner](const RunningApplication &application) {
        return owner.processID != 0 ? owner.processID == application.processID
                                    : owner.applicationIdentifier == application.applicationIdentifier;
    });
}

} // namespace

bool ContentFilter::shows(const ShareableWindow &window) const
{
    if (const auto *single = std::get_if<Window>(&m_content))
        return single->window == window;
    if (const auto *including = std::get_if<DisplayIncludingApplications>(&m_content))
        return ownedByAny(window, including->applications) && !including->exceptingWindows.contains(window);
    const auto &excluding = std::get<DisplayExcluding>(m_content);
    return !ownedByAny(window, excluding.excludedApplications) && !excluding.excludedWindows.contains(window);
}

QRectF ContentFilter::contentRect() const
{
    const QSizeF size = std::visit(
        [](const auto &content) {
            if constexpr (std::is_same_v<std::decay_t<decltype(content)>, Window>)
                return content.window.frame.size();
            else
                return content.display.frame.size();
        },
        m_content);
    return QRectF(QPointF(0, 0), size);
}

double ContentFilter::pointPixelScale() const
{
    return std::visit(
        [](const auto &content) {
            // X11 windows are laid out in device pixels: a window's point is its pixel.
            if constexpr (std::is_same_v<std::decay_t<decltype(content)>, Window>)
                return 1.0;
            else
                return content.display.pointPixelScale;
        },
        m_content);
}
