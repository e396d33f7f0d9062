#pragma once

#include "platform/accessibility/Accessibility.h"

#include <QHash>

// Accessibility trees that a test hands out by process ID, and the trust answer.
class FakeAccessibility : public Accessibility
{
public:
    void setApplicationElement(int64_t processID, AccessibilityElement::Pointer element);
    void setProcessTrusted(bool trusted);

    bool isProcessTrusted() override;
    AccessibilityElement::Pointer applicationElement(const RunningApplication &application) override;

private:
    QHash<int64_t, AccessibilityElement::Pointer> m_elements;
    bool m_trusted = true;
};
