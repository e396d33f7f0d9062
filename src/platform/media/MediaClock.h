#pragma once

#include "platform/media/MediaTime.h"

#include <QDateTime>

#include <cstdint>

// A clock that media times are read on. The host clock is the monotonic system clock in
// nanoseconds ("host time"); a stream's clock runs at the host clock's rate from its own origin,
// so converting between them is one subtraction.
class MediaClock
{
public:
    static constexpr int32_t hostTimescale = 1'000'000'000;

    static MediaClock host() { return MediaClock(0); }
    // A clock whose time is the host time minus `originHostTime` nanoseconds.
    static MediaClock startingAt(int64_t originHostTime) { return MediaClock(originHostTime); }

    MediaTime now() const;

    MediaTime toHostTime(const MediaTime &time) const;
    MediaTime fromHostTime(const MediaTime &hostTime) const;
    static MediaTime convert(const MediaTime &time, const MediaClock &from, const MediaClock &to);

    // Host time in system units (nanoseconds of the monotonic clock).
    static uint64_t currentHostTime();
    static MediaTime hostTimeToMediaTime(uint64_t hostTime);
    // The wall-clock instant at which the host clock showed `hostTime`.
    static QDateTime dateOfHostTime(const MediaTime &hostTime);

    bool operator==(const MediaClock &) const = default;

private:
    explicit MediaClock(int64_t originHostTime) : m_origin(originHostTime) {}

    int64_t m_origin;
};
