#pragma once

#include "platform/accessibility/Accessibility.h"

// Other applications' trees over AT-SPI 2. Every call into another application gives up after
// about a second, so a hung application cannot freeze this one.
class AtspiAccessibility final : public Accessibility
{
public:
    AtspiAccessibility();

    // Accessibility is enabled on the session's AT-SPI bus (org.a11y.Status IsEnabled).
    bool isProcessTrusted() override;
    // The registry's application whose process is the running application's; this process's own
    // tree is read in process.
    AccessibilityElement::Pointer applicationElement(const RunningApplication &application) override;

private:
    bool m_initialized = false;
};
