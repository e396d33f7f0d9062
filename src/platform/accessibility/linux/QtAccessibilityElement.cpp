#include "platform/accessibility/linux/QtAccessibilityElement.h"

#include <QAccessibleInterface>
#include <QGuiApplication>
#include <QHash>
#include <QWindow>

namespace {

QString roleName(QAccessible::Role role)
{
    static const QHash<int, QString> knownRoles{
        {QAccessible::StaticText, QStringLiteral("AXStaticText")}, {QAccessible::EditableText, QStringLiteral("AXTextField")},
        {QAccessible::Window, QStringLiteral("AXWindow")},         {QAccessible::Dialog, QStringLiteral("AXWindow")},
        {QAccessible::Button, QStringLiteral("AXButton")},         {QAccessible::Application, QStringLiteral("AXApplication")},
        {QAccessible::WebDocument, QStringLiteral("AXWebArea")},   {QAccessible::ToolBar, QStringLiteral("AXToolbar")},
        {QAccessible::Grouping, QStringLiteral("AXGroup")},        {QAccessible::Client, QStringLiteral("AXGroup")},
    };
    return knownRoles.value(int(role), QStringLiteral("AXUnknown"));
}

} // namespace

AccessibilityElement::Pointer QtAccessibilityElement::application()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return nullptr;
    return make(QAccessible::queryAccessibleInterface(QCoreApplication::instance()));
}

QtAccessibilityElement::QtAccessibilityElement(QAccessible::Id id) : m_id(id)
{
}

AccessibilityElement::Pointer QtAccessibilityElement::make(QAccessibleInterface *interface)
{
    if (!interface || !interface->isValid())
        return nullptr;
    return std::make_shared<QtAccessibilityElement>(QAccessible::uniqueId(interface));
}

QAccessibleInterface *QtAccessibilityElement::interface() const
{
    QAccessibleInterface *found = QAccessible::accessibleInterface(m_id);
    return found && found->isValid() ? found : nullptr;
}

AccessibilityElement::Pointer QtAccessibilityElement::focusedWindow()
{
    QAccessibleInterface *root = interface();
    if (!root)
        return nullptr;
    for (int index = 0; index < root->childCount(); ++index) {
        QAccessibleInterface *window = root->child(index);
        if (window && window->isValid() && window->state().active)
            return make(window);
    }
    if (QWindow *focused = QGuiApplication::focusWindow())
        return make(QAccessible::queryAccessibleInterface(focused));
    return nullptr;
}

std::optional<QString> QtAccessibilityElement::title()
{
    if (QAccessibleInterface *element = interface())
        return element->text(QAccessible::Name);
    return std::nullopt;
}

std::optional<QList<AccessibilityElement::Pointer>> QtAccessibilityElement::children()
{
    QAccessibleInterface *element = interface();
    if (!element)
        return std::nullopt;
    QList<Pointer> children;
    for (int index = 0; index < element->childCount(); ++index) {
        if (Pointer child = make(element->child(index)))
            children.append(std::move(child));
    }
    return children;
}

std::optional<QString> QtAccessibilityElement::elementDescription()
{
    QAccessibleInterface *element = interface();
    if (!element)
        return std::nullopt;
    const QString description = element->text(QAccessible::Description);
    return description.isEmpty() ? element->text(QAccessible::Name) : description;
}

std::optional<QVariant> QtAccessibilityElement::value()
{
    QAccessibleInterface *element = interface();
    if (!element)
        return std::nullopt;
    if (QAccessibleValueInterface *valueInterface = element->valueInterface())
        return valueInterface->currentValue();
    if (element->role() == QAccessible::EditableText)
        return QVariant(element->text(QAccessible::Value));
    return std::nullopt;
}

std::optional<QString> QtAccessibilityElement::role()
{
    if (QAccessibleInterface *element = interface())
        return roleName(element->role());
    return std::nullopt;
}

std::optional<QString> QtAccessibilityElement::document()
{
    return std::nullopt;
}

QString QtAccessibilityElement::debugDescription()
{
    QAccessibleInterface *element = interface();
    if (!element)
        return QStringLiteral("QtAccessibilityElement(gone)");
    return QStringLiteral("QtAccessibilityElement(role: %1, name: \"%2\", pid: %3)")
        .arg(roleName(element->role()), element->text(QAccessible::Name), QString::number(QCoreApplication::applicationPid()));
}
