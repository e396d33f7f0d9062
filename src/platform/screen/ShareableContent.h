#pragma once

#include "platform/screen/RunningApplication.h"
#include "platform/screen/ShareableDisplay.h"
#include "platform/screen/ShareableWindow.h"

#include <QList>

// One reading of what can be captured. Windows are in stacking order, bottom first.
struct ShareableContentSnapshot
{
    QList<ShareableWindow> windows;
    QList<ShareableDisplay> displays;
    QList<RunningApplication> applications;
};

struct ShareableContentQuery
{
    // Leaves out desktop (background) windows.
    bool excludeDesktopWindows = false;
    bool onScreenWindowsOnly = false;
};

// The windows, displays and applications that the screen can be captured from.
class ShareableContent
{
public:
    virtual ~ShareableContent() = default;

    // Whether the screen can be captured at all in this session. Cheap.
    virtual bool hasScreenCaptureAccess() = 0;

    // Reads the current content; safe to call from any thread. Throws TextError when the display
    // cannot be read.
    virtual ShareableContentSnapshot current(const ShareableContentQuery &query = {}) = 0;
};
