#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// Opens the links of messages and results in the browser: web and mail addresses only, never a
// local file or another program's URL scheme, since the text comes from the server.
class LinkOpener : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static bool open(const QString &link);
    static bool isOpenable(const QUrl &url);
};
