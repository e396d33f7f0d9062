#pragma once

#include <QtGlobal>

// One floating panel as the core drives it: shown, ordered out, made transparent. The panel
// itself (window flags, placement, hosted view) belongs to whoever made it.
class Panel
{
public:
    virtual ~Panel() = default;

    virtual void makeKeyAndOrderFront() = 0;
    // Hides without closing: the owner resets its own presented flag.
    virtual void orderOut() = 0;
    virtual void setAlphaValue(qreal alpha) = 0;
};
