#include "activity/MeetingWindows.h"

#include <QRegularExpression>

namespace {

// Unicode word boundaries, as the platforms' own expression engines use.
constexpr auto unicodeOptions = QRegularExpression::UseUnicodePropertiesOption;

} // namespace

bool MeetingWindows::isZoomMeetingTitle(const QString &title)
{
    return title == QLatin1String("Zoom Meeting");
}

bool MeetingWindows::isGoogleMeetTitle(const QString &title)
{
    static const QRegularExpression meetCode(QStringLiteral("^Meet - [a-z]{3}-[a-z]{4}-[a-z]{3}\\b"), unicodeOptions);
    return meetCode.match(title).hasMatch();
}

bool MeetingWindows::isSlackHuddleTitle(const QString &title)
{
    static const QRegularExpression channelHuddle(QStringLiteral("^Slack \\- [^-]+ \\- Huddle$"), unicodeOptions);
    static const QRegularExpression huddleWindow(QStringLiteral("^Huddle: .* \\- Slack \U0001F3A4$"), unicodeOptions);
    return channelHuddle.match(title).hasMatch() || huddleWindow.match(title).hasMatch();
}

MeetingWindows MeetingWindows::find(const QList<ShareableWindow> &windows)
{
    MeetingWindows found;
    for (const ShareableWindow &window : windows) {
        if (!window.title)
            continue;
        const QString &title = *window.title;
        if (isZoomMeetingTitle(title))
            found.zoom = window;
        if (isGoogleMeetTitle(title))
            found.google = window;
        if (isSlackHuddleTitle(title))
            found.slack = window;
    }
    return found;
}
