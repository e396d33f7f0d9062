#pragma once

#include "platform/screen/ShareableWindow.h"

#include <QList>
#include <QString>

#include <optional>

// The meeting windows among a list of shareable windows; the last match of each kind wins.
struct MeetingWindows
{
    std::optional<ShareableWindow> zoom;
    std::optional<ShareableWindow> google;
    std::optional<ShareableWindow> slack;

    static MeetingWindows find(const QList<ShareableWindow> &windows);

    static bool isZoomMeetingTitle(const QString &title);
    static bool isGoogleMeetTitle(const QString &title);
    static bool isSlackHuddleTitle(const QString &title);
};
