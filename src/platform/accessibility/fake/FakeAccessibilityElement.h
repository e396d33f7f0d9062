#pragma once

#include "platform/accessibility/AccessibilityElement.h"

#include <QStringList>

// A scripted accessibility node. An attribute left absent reads as none, like a failed read. Every
// read is recorded in the shared read log as "<name>.<attribute>", so tests can check walk order.
class FakeAccessibilityElement : public AccessibilityElement
{
public:
    using ReadLog = std::shared_ptr<QStringList>;

    explicit FakeAccessibilityElement(QString name, ReadLog readLog = nullptr);

    QString name;
    AccessibilityElement::Pointer focusedWindowElement;
    std::optional<QString> titleText;
    std::optional<QList<AccessibilityElement::Pointer>> childElements;
    std::optional<QString> descriptionText;
    std::optional<QVariant> valueData;
    std::optional<QString> roleName;
    std::optional<QString> documentText;

    // Appends a child (making the children list present) and returns it.
    std::shared_ptr<FakeAccessibilityElement> addChild(const QString &childName);

    AccessibilityElement::Pointer focusedWindow() override;
    std::optional<QString> title() override;
    std::optional<QList<AccessibilityElement::Pointer>> children() override;
    std::optional<QString> elementDescription() override;
    std::optional<QVariant> value() override;
    std::optional<QString> role() override;
    std::optional<QString> document() override;
    QString debugDescription() override;

private:
    void recordRead(const char *attribute);

    ReadLog m_readLog;
};
