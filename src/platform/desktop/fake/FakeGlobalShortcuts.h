#pragma once

#include "platform/desktop/GlobalShortcuts.h"

#include <QList>

// Grabs that tests inspect and combinations that tests release; refused ones can be set up.
class FakeGlobalShortcuts final : public GlobalShortcuts
{
    Q_OBJECT

public:
    using GlobalShortcuts::GlobalShortcuts;

    bool grab(QKeyCombination combination, const KeyboardShortcutName &name) override;
    Delivery delivery() const override { return m_delivery; }
    bool canAddCommandBindings() const override { return m_canAddCommandBindings; }
    bool addCommandBinding(const KeyboardShortcutName &name, const QString &command, QKeyCombination combination) override;
    void ungrab(QKeyCombination combination) override;

    const QList<QKeyCombination> &grabbed() const { return m_grabbed; }
    void refuse(QKeyCombination combination) { m_refused.append(combination); }
    // The desktop takes back a grab it had accepted, as one that answers later does.
    void refuseLater(QKeyCombination combination);
    void setDelivery(Delivery delivery) { m_delivery = delivery; }
    void setCanAddCommandBindings(bool can) { m_canAddCommandBindings = can; }
    struct CommandBinding
    {
        QString name;
        QString command;
        QKeyCombination combination;
    };
    const QList<CommandBinding> &commandBindings() const { return m_commandBindings; }
    // Releases the combination as the desktop would: only a grabbed one reaches the application.
    void release(QKeyCombination combination);

private:
    QList<QKeyCombination> m_grabbed;
    QList<QKeyCombination> m_refused;
    Delivery m_delivery = Delivery::keys;
    bool m_canAddCommandBindings = false;
    QList<CommandBinding> m_commandBindings;
};
