#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The settings' "Open at login" switch over the login item. sync() mirrors the item's status into
// the switch without changing the item; a change by the user registers or unregisters it and
// reports a failure (log and crash reporter, no alert). The switch keeps the user's value either way.
class LoginItemSwitch : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool openAtLogin READ openAtLogin NOTIFY openAtLoginUpdated)

public:
    explicit LoginItemSwitch(QObject *parent = nullptr);

    static inline const QString loggerCategory = QStringLiteral("SettingsView");

    bool openAtLogin() const { return m_openAtLogin; }

    Q_INVOKABLE void sync();
    Q_INVOKABLE void openAtLoginChanged(bool isOn);

signals:
    void openAtLoginUpdated();

private:
    void setOpenAtLogin(bool isOn);

    bool m_openAtLogin = true;
};
