#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The user's override of the server address (the user default CorvaneServerHost), as the menu's
// note and the settings' localhost switch show and change it. Every instance hears every change.
class ServerHostSetting : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isSet READ isSet NOTIFY changed)
    Q_PROPERTY(QString host READ host NOTIFY changed)
    // "API host is set to <host>" while a text is stored (also an empty one).
    Q_PROPERTY(QString noteText READ noteText NOTIFY changed)
    Q_PROPERTY(bool localhostApiEnabled READ localhostApiEnabled WRITE setLocalhostApiEnabled NOTIFY changed)

public:
    explicit ServerHostSetting(QObject *parent = nullptr);

    // The local development backend (corvane-devserver's default address).
    static inline const QString localDevelopmentServerAddress = QStringLiteral("http://127.0.0.1:3000");

    bool isSet() const;
    QString host() const;
    QString noteText() const;
    // On only while the stored text is exactly the local development address.
    bool localhostApiEnabled() const;
    // On stores the local development address; off removes the key, whatever it held.
    void setLocalhostApiEnabled(bool enabled);

signals:
    void changed();
};
