#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One global shortcut as the settings' recorder shows and changes it: the combination's text and
// a new combination stored under the shortcut's name, which takes its key grab at once.
class ShortcutSetting : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The shortcut name's raw value ("toggleChat").
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    // Empty when the user removed the shortcut.
    Q_PROPERTY(QString text READ text NOTIFY changed)
    // False while another program holds the combination.
    Q_PROPERTY(bool isAvailable READ isAvailable NOTIFY changed)
    // Where the desktop binds keys to commands only: the command to bind there for each of the
    // two shortcuts, one a line; empty elsewhere.
    Q_PROPERTY(QString commands READ commands NOTIFY changed)
    // The commands can be added to the desktop's keyboard settings from here (GNOME).
    Q_PROPERTY(bool canAddToDesktop READ canAddToDesktop NOTIFY changed)

public:
    explicit ShortcutSetting(QObject *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    QString text() const;
    bool isAvailable() const;
    QString commands() const;
    bool canAddToDesktop() const;

    // A key press as the recorder saw it; modifier keys alone are not a combination. True when
    // the press made a new shortcut.
    Q_INVOKABLE bool record(int key, int modifiers);
    Q_INVOKABLE void clear();
    // Adds both shortcuts' commands with their combinations, as the user asked; false when the
    // desktop took not all of them.
    Q_INVOKABLE bool addToDesktop();

signals:
    void changed();

private:
    QString m_name;
};
