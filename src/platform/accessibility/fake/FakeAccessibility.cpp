#include "platform/accessibility/fake/FakeAccessibility.h"

void FakeAccessibility::setApplicationElement(int64_t processID, AccessibilityElement::Pointer element)
{
    m_elements.insert(processID, std::move(element));
}

void FakeAccessibility::setProcessTrusted(bool trusted)
{
    m_trusted = trusted;
}

bool FakeAccessibility::isProcessTrusted()
{
    return m_trusted;
}

AccessibilityElement::Pointer FakeAccessibility::applicationElement(const RunningApplication &application)
{
    return m_elements.value(application.processID);
}
