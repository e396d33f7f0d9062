#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// Ticks once a second from startedAt, on the whole seconds since it, and gives the elapsed time's
// text for the tick. Only the text changes between ticks.
class RecordingClock : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QDateTime startedAt READ startedAt WRITE setStartedAt NOTIFY startedAtChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)

public:
    explicit RecordingClock(QObject *parent = nullptr);

    QDateTime startedAt() const { return m_startedAt; }
    void setStartedAt(const QDateTime &startedAt);
    QString text() const { return m_text; }

signals:
    void startedAtChanged();
    void textChanged();

private:
    void tick();

    QDateTime m_startedAt;
    QString m_text;
    QTimer m_timer;
};
