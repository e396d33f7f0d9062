/*
 * Reads the monotonic clock and shifts times between clocks by their origins, with host time as
 * the common middle step.
 */
#include "platform/media/MediaClock.h"

#include <time.h>

MediaTime MediaClock::now() const
{
    return fromHostTime(hostTimeToMediaTime(currentHostTime()));
}

MediaTime MediaClock::toHostTime(const MediaTime &time) const
{
    return time + MediaTime(m_origin, hostTimescale);
}

MediaTime MediaClock::fromHostTime(const MediaTime &hostTime) const
{
    return hostTime - MediaTime(m_origin, hostTimescale);
}

MediaTime MediaClock::convert(const MediaTime &time, const MediaClock &from, const MediaClock &to)
{
    // With origins 100 and 250, time 200 on `from` is host time 300, which is 50 on `to`.
    return to.fromHostTime(from.toHostTime(time));
}

uint64_t MediaClock::currentHostTime()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * hostTimescale + uint64_t(now.tv_nsec);
}

MediaTime MediaClock::hostTimeToMediaTime(uint64_t hostTime)
{
    return MediaTime(int64_t(hostTime), hostTimescale);
}

QDateTime MediaClock::dateOfHostTime(const MediaTime &hostTime)
{
    const QDateTime wallNow = QDateTime::currentDateTimeUtc();
    // The age is measured on the monotonic clock and taken off the wall clock; a future host time
    // has a negative age and gives a later date.
    const MediaTime age = hostTimeToMediaTime(currentHostTime()) - hostTime;
    return wallNow.addMSecs(-qRound64(age.seconds() * 1000.0));
}
