#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The text of one part of a message that is still growing. The views read it in C++ as it
// changes: a QML string of the whole text on every change would be garbage for the script engine
// to collect, megabytes a second for a long reply.
class MessageTextPart : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)

public:
    explicit MessageTextPart(QObject *parent = nullptr);

    const QString &text() const { return m_text; }
    void setText(const QString &text);

signals:
    void textChanged();

private:
    QString m_text;
};
