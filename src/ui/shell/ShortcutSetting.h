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

public:
    explicit ShortcutSetting(QObject *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    QString text() const;
    bool isAvailable() const;

    // A key press as the recorder saw it; modifier keys alone are not a combination. True when
    // the press made a new shortcut.
    Q_INVOKABLE bool record(int key, int modifiers);
    Q_INVOKABLE void clear();

signals:
    void changed();

private:
    QString m_name;
};
