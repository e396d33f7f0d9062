#pragma once

#include "platform/screen/ShareableWindow.h"

#include <QList>

// One window list from two sources of one desktop: the X11 client list (XWayland's windows) and the
// accessibility frames of all applications (native Wayland windows too). A window that both list
// (same owning process, same title) is kept once, as X11 reads it, since only X11 knows its frame
// and can capture it.
class MergedWindowList
{
public:
    MergedWindowList() = delete;

    // The X11 windows in their order, then the accessibility frames that no X11 window stands for.
    static QList<ShareableWindow> merge(const QList<ShareableWindow> &x11Windows, const QList<ShareableWindow> &accessibleFrames);
};
