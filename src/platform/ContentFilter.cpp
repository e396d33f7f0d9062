#include "platform/ContentFilter.h"

ContentFilter ContentFilter::desktopIndependentWindow(const ShareableWindow &window)
{
    return ContentFilter(Window{window});
}

ContentFilter ContentFilter::display(const ShareableDisplay &display, const QList<RunningApplication> &includingApplications,
                                     const QList<ShareableWindow> &exceptingWindows)
{
    return ContentFilter(DisplayIncludingApplications{display, includingApplications, exceptingWindows});
}

ContentFilter ContentFilter::display(const ShareableDisplay &display, const QList<ShareableWindow> &excludingWindows)
{
    return ContentFilter(DisplayExcludingWindows{display, excludingWindows});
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
