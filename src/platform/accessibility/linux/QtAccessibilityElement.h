#pragma once

#include "platform/accessibility/AccessibilityElement.h"

#include <QAccessible>

class QAccessibleInterface;

// A node of this process's own accessibility tree, read in process through Qt. This process's
// tree cannot be asked for over the bus from the GUI thread, which serves it. The names map as
// for other applications: title = name, description = description, or the name when that is
// empty, value = a value object's current value or an editable text's text, role = "AX" and the
// role's name ("AXWindow", "AXStaticText", "AXTextField"); Qt knows no documents.
class QtAccessibilityElement final : public AccessibilityElement
{
public:
    // The application's root; null without a GUI application.
    static Pointer application();

    explicit QtAccessibilityElement(QAccessible::Id id);

    // The active window, or else the window with the input focus.
    Pointer focusedWindow() override;
    std::optional<QString> title() override;
    std::optional<QList<Pointer>> children() override;
    std::optional<QString> elementDescription() override;
    std::optional<QVariant> value() override;
    std::optional<QString> role() override;
    std::optional<QString> document() override;
    QString debugDescription() override;

private:
    // None once the object behind it is gone.
    QAccessibleInterface *interface() const;
    static Pointer make(QAccessibleInterface *interface);

    // Qt owns the interfaces; the id finds this one again, or tells that it went.
    QAccessible::Id m_id;
};
