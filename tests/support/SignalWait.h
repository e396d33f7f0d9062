#pragma once

#include <QDeadlineTimer>
#include <QSignalSpy>

#include <algorithm>
#include <functional>

// Waits in the event loop until the condition holds, checking it again after each emission of the
// signal; false when it still does not hold once the time is up.
template <typename Sender, typename Signal>
bool waitForSignalUntil(const Sender *sender, Signal signal, const std::function<bool()> &condition,
                        int timeoutMilliseconds = 5000)
{
    QSignalSpy spy(sender, signal);
    const QDeadlineTimer deadline(timeoutMilliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Only the deadline ends the wait: where several emissions from another thread end one
        // spy wait, the spare ones end the next waits early, without a new emission.
        spy.wait(int(std::max<qint64>(1, deadline.remainingTime())));
    }
    return true;
}
