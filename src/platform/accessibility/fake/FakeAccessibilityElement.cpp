#include "platform/accessibility/fake/FakeAccessibilityElement.h"

FakeAccessibilityElement::FakeAccessibilityElement(QString name, ReadLog readLog)
    : name(std::move(name)), m_readLog(std::move(readLog))
{
}

std::shared_ptr<FakeAccessibilityElement> FakeAccessibilityElement::addChild(const QString &childName)
{
    auto child = std::make_shared<FakeAccessibilityElement>(childName, m_readLog);
    if (!childElements)
        childElements.emplace();
    childElements->append(child);
    return child;
}

void FakeAccessibilityElement::recordRead(const char *attribute)
{
    if (m_readLog)
        m_readLog->append(name + u'.' + QLatin1String(attribute));
}

AccessibilityElement::Pointer FakeAccessibilityElement::focusedWindow()
{
    recordRead("focusedWindow");
    return focusedWindowElement;
}

std::optional<QString> FakeAccessibilityElement::title()
{
    recordRead("title");
    return titleText;
}

std::optional<QList<AccessibilityElement::Pointer>> FakeAccessibilityElement::children()
{
    recordRead("children");
    return childElements;
}

std::optional<QString> FakeAccessibilityElement::elementDescription()
{
    recordRead("description");
    return descriptionText;
}

std::optional<QVariant> FakeAccessibilityElement::value()
{
    recordRead("value");
    return valueData;
}

std::optional<QString> FakeAccessibilityElement::role()
{
    recordRead("role");
    return roleName;
}

std::optional<QString> FakeAccessibilityElement::document()
{
    recordRead("document");
    return documentText;
}

QString FakeAccessibilityElement::debugDescription()
{
    return QStringLiteral("FakeAccessibilityElement(%1)").arg(name);
}
