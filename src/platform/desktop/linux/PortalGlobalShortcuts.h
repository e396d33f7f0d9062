#pragma once

#include "platform/desktop/GlobalShortcuts.h"
#include "platform/desktop/linux/CommandGlobalShortcuts.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QHash>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class QDBusMessage;

// Global shortcuts through the GlobalShortcuts desktop portal (version 1): one session, in which
// every held shortcut is bound by its name with its description and the combination as the
// preferred trigger. The portal binds asynchronously: grab() accepts; a shortcut that the desktop
// gives no keys (another program holds them, or the desktop leaves the choice to the user, as KDE
// Plasma 5.27 does) is announced with refused(), and with granted() once the desktop gives it keys.
// Any change binds the whole set again in a new session, since a portal binds a session's
// shortcuts once. The shortcut fires on Deactivated, the portal's key-up, once the desktop has
// shown that it sends one; before that on Activated. A portal that makes no session (one that
// offers the interface from another desktop's backend, as Debian 12's falls back to KDE's on GNOME)
// leaves the shortcuts to commands bound in the desktop's settings, as a desktop without the portal.
class PortalGlobalShortcuts final : public GlobalShortcuts
{
    Q_OBJECT

public:
    static inline const QString desktopPortalService = QStringLiteral("org.freedesktop.portal.Desktop");

    explicit PortalGlobalShortcuts(QDBusConnection connection, QString service = desktopPortalService, QObject *parent = nullptr);
    ~PortalGlobalShortcuts() override;

    // The portal's GlobalShortcuts version; nothing when the portal or that interface is missing.
    static std::optional<uint> version(const QDBusConnection &connection, const QString &service = desktopPortalService);

    bool grab(QKeyCombination combination, const KeyboardShortcutName &name) override;
    void ungrab(QKeyCombination combination) override;
    Delivery delivery() const override { return m_commands ? Delivery::commands : Delivery::keys; }
    bool canAddCommandBindings() const override { return m_commands && m_commands->canAddCommandBindings(); }
    bool addCommandBinding(const KeyboardShortcutName &name, const QString &command, QKeyCombination combination) override;

signals:
    // The set held now is bound (or refused): for tests and the start-up log.
    void bound();

private:
    struct Shortcut
    {
        QKeyCombination combination;
        QString description;
        QString trigger;
        // The keys the desktop gave it, as it names them; empty while it gave none.
        QString boundTrigger;
    };

    QVariant portalShortcuts() const;
    void setTriggers(const QVariant &shortcuts, const QString &reasonWithout);
    void bindLater();
    void bind();
    void closeSession();
    using Answer = void (PortalGlobalShortcuts::*)(uint generation, uint code, const QVariantMap &results);
    void request(const QString &method, const QVariantList &arguments, const QVariantMap &options, Answer answered,
                 uint generation);
    void sessionCreated(uint generation, uint code, const QVariantMap &results);
    void shortcutsBound(uint generation, uint code, const QVariantMap &results);
    void setTrigger(const QString &id, const QString &trigger, const QString &reasonWithout);
    Q_SLOT void handleActivated(const QDBusMessage &message);
    Q_SLOT void handleDeactivated(const QDBusMessage &message);
    Q_SLOT void handleShortcutsChanged(const QDBusMessage &message);

    QDBusConnection m_connection;
    QString m_service;
    // Shortcuts by id (the name's raw value).
    QHash<QString, Shortcut> m_shortcuts;
    QString m_session;
    // Each binding counts up; answers to an earlier one are stale.
    uint m_generation = 0;
    bool m_bindScheduled = false;
    // The shortcut whose keys are down.
    QString m_pressed;
    // Whether the desktop sends Deactivated at all (KDE's accelerator service does not when a
    // shortcut is invoked over its D-Bus interface); until it has, a press acts at once.
    bool m_deliversReleases = false;
    bool m_firedOnPress = false;
    // Set once the portal made no session: the commands take over for good.
    std::unique_ptr<CommandGlobalShortcuts> m_commands;
};
