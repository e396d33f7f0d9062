#pragma once

#include "platform/accessibility/AccessibilityElement.h"

typedef struct _AtspiAccessible AtspiAccessible;

// An AT-SPI 2 accessible object. The accessibility names map onto AT-SPI like this: title = name,
// description = name, or the AT-SPI description when the name is empty (AT-SPI carries an
// element's label in its name), value = the text of a text object or the current value of a value
// object, role = the role as "AX" and its name in camel case (labels are "AXStaticText", entries
// "AXTextField", frames "AXWindow"), document = the document's "DocURL" or "URI" attribute.
class AtspiAccessibilityElement final : public AccessibilityElement
{
public:
    // Takes a reference of its own.
    explicit AtspiAccessibilityElement(AtspiAccessible *accessible);
    ~AtspiAccessibilityElement() override;
    AtspiAccessibilityElement(const AtspiAccessibilityElement &) = delete;
    AtspiAccessibilityElement &operator=(const AtspiAccessibilityElement &) = delete;

    // The active window, or else the first one showing.
    Pointer focusedWindow() override;
    std::optional<QString> title() override;
    std::optional<QList<Pointer>> children() override;
    std::optional<QString> elementDescription() override;
    std::optional<QVariant> value() override;
    std::optional<QString> role() override;
    std::optional<QString> document() override;
    QString debugDescription() override;

private:
    AtspiAccessible *m_accessible;
};
