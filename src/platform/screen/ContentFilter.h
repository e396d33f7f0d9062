#pragma once

#include "platform/screen/RunningApplication.h"
#include "platform/screen/ShareableDisplay.h"
#include "platform/screen/ShareableWindow.h"

#include <QList>
#include <QRectF>

#include <variant>

// What a capture shows: one window wherever it is, an application's windows on a display, or a
// display with some windows left out.
class ContentFilter
{
public:
    struct Window
    {
        ShareableWindow window;
        bool operator==(const Window &) const = default;
    };
    struct DisplayIncludingApplications
    {
        ShareableDisplay display;
        QList<RunningApplication> applications;
        QList<ShareableWindow> exceptingWindows;
        bool operator==(const DisplayIncludingApplications &) const = default;
    };
    struct DisplayExcluding
    {
        ShareableDisplay display;
        // Every window of these applications, also those opened later, is left out.
        QList<RunningApplication> excludedApplications;
        QList<ShareableWindow> excludedWindows;
        bool operator==(const DisplayExcluding &) const = default;
    };
    using Content = std::variant<Window, DisplayIncludingApplications, DisplayExcluding>;

    // The window alone, independent of the display it is on and of what covers it.
    static ContentFilter desktopIndependentWindow(const ShareableWindow &window);
    // Only the applications' windows, less the excepted ones; the rest of the display is background.
    static ContentFilter displayIncludingApplications(const ShareableDisplay &display,
                                                      const QList<RunningApplication> &applications,
                                                      const QList<ShareableWindow> &exceptingWindows);
    static ContentFilter displayExcluding(const ShareableDisplay &display, const QList<RunningApplication> &applications,
                                          const QList<ShareableWindow> &windows);

    // Whether `window` is shown when it lies in the content: the rest of a display filter, and
    // everything but the window itself for a window filter, is covered up.
    bool shows(const ShareableWindow &window) const;

    const Content &content() const { return m_content; }
    // The captured area in points, at the origin.
    QRectF contentRect() const;
    // Pixels per point of the captured content.
    double pointPixelScale() const;

    bool operator==(const ContentFilter &) const = default;

private:
    explicit ContentFilter(Content content) : m_content(std::move(content)) {}

    Content m_content;
};
