#pragma once

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMetaMethod>
#include <QObject>
#include <QSignalSpy>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <type_traits>

// Waits in the event loop until the condition holds, checking it again after each emission of the
// signal; false when it still does not hold once the time is up. The emission is queued to the
// waiting thread, so a sender on another thread never touches the waiting side, not even after the
// wait has ended.
template <typename Sender, typename Signal>
bool waitForSignalUntil(const Sender *sender, Signal signal, const std::function<bool()> &condition,
                        int timeoutMilliseconds = 5000)
{
    QEventLoop loop;
    QMetaObject::Connection emitted;
    if constexpr (std::is_same_v<Signal, QMetaMethod>) {
        const QMetaObject &meta = QEventLoop::staticMetaObject;
        emitted = QObject::connect(sender, signal, &loop, meta.method(meta.indexOfSlot("quit()")), Qt::QueuedConnection);
    } else {
        emitted = QObject::connect(sender, signal, &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    }
    QTimer deadlineTimer;
    deadlineTimer.setSingleShot(true);
    QObject::connect(&deadlineTimer, &QTimer::timeout, &loop, &QEventLoop::quit);
    const QDeadlineTimer deadline(timeoutMilliseconds);
    bool holds = condition();
    while (!holds && !deadline.hasExpired()) {
        deadlineTimer.start(int(std::max<qint64>(1, deadline.remainingTime())));
        loop.exec();
        holds = condition();
    }
    QObject::disconnect(emitted);
    return holds;
}
