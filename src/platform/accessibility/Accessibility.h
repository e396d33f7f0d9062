#pragma once

#include "platform/accessibility/AccessibilityElement.h"
#include "platform/screen/RunningApplication.h"

// Entry to other applications' accessibility trees. Used from the GUI thread.
class Accessibility
{
public:
    virtual ~Accessibility() = default;

    // Whether this process can read other applications' trees. Never asks the user.
    virtual bool isProcessTrusted() = 0;
    // The root element of a running application; null when it cannot be made.
    virtual AccessibilityElement::Pointer applicationElement(const RunningApplication &application) = 0;
};
