#include "ui/shell/RecordingClock.h"

#include "ui/shell/ElapsedTimeText.h"

RecordingClock::RecordingClock(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &RecordingClock::tick);
}

void RecordingClock::setStartedAt(const QDateTime &startedAt)
{
    if (startedAt == m_startedAt)
        return;
    m_startedAt = startedAt;
    emit startedAtChanged();
    tick();
}

void RecordingClock::tick()
{
    if (!m_startedAt.isValid()) {
        m_timer.stop();
        return;
    }
    const qint64 elapsedMs = std::max<qint64>(m_startedAt.msecsTo(QDateTime::currentDateTimeUtc()), 0);
    const QString text = ElapsedTimeText::format(elapsedMs / 1000);
    if (text != m_text) {
        m_text = text;
        emit textChanged();
    }
    // The next whole second since the start.
    m_timer.start(static_cast<int>(1000 - elapsedMs % 1000));
}
