/*
 * Does rational time arithmetic by bringing both operands to one timescale in 128-bit integers,
 * then narrowing the result to 64 bits. Invalid operands and results out of range come back as an
 * invalid time, so callers can chain operations and check once at the end.
 */
#include "platform/media/MediaTime.h"

#include <cmath>
#include <limits>
#include <numeric>

namespace {

constexpr int32_t fallbackTimescale = 1'000'000'000;

// A timescale both operands can be expressed in: their least common multiple when it fits.
int32_t commonTimescale(int32_t a, int32_t b)
{
    if (a == b)
        return a;
    // For 44100 and 48000 this is 7,056,000, which fits. For 44100 and 1,000,000,000 it does not,
    // so the result is in nanoseconds and fractions of a tick are cut off.
    const int64_t multiple = std::lcm(int64_t(a), int64_t(b));
    return multiple <= std::numeric_limits<int32_t>::max() ? int32_t(multiple) : fallbackTimescale;
}

MediaTime fromTicks(__int128 ticks, int32_t timescale)
{
    if (ticks > std::numeric_limits<int64_t>::max() || ticks < std::numeric_limits<int64_t>::min())
        return MediaTime::invalid();
    return MediaTime(int64_t(ticks), timescale);
}

} // namespace

MediaTime MediaTime::fromSeconds(double seconds, int32_t timescale)
{
    if (!std::isfinite(seconds) || timescale <= 0)
        return invalid();
    const double ticks = std::round(seconds * timescale);
    if (ticks > double(std::numeric_limits<int64_t>::max()) || ticks < double(std::numeric_limits<int64_t>::min()))
        return invalid();
    return MediaTime(int64_t(ticks), timescale);
}

double MediaTime::seconds() const
{
    // NaN compares false with every number, so check isValid before testing the result against a
    // limit.
    return m_valid ? double(m_value) / m_timescale : std::numeric_limits<double>::quiet_NaN();
}

MediaTime MediaTime::convertScale(int32_t timescale) const
{
    if (!m_valid || timescale <= 0)
        return invalid();
    // Multiplying before dividing keeps the precision: 1001/30000 at timescale 1000 is 1,001,000 /
    // 30000, cut to 33.
    return fromTicks(__int128(m_value) * timescale / m_timescale, timescale);
}

MediaTime MediaTime::operator+(const MediaTime &other) const
{
    if (!m_valid || !other.m_valid)
        return invalid();
    const int32_t scale = commonTimescale(m_timescale, other.m_timescale);
    return fromTicks(__int128(m_value) * scale / m_timescale + __int128(other.m_value) * scale / other.m_timescale, scale);
}

MediaTime MediaTime::operator-(const MediaTime &other) const
{
    if (!m_valid || !other.m_valid)
        return invalid();
    const int32_t scale = commonTimescale(m_timescale, other.m_timescale);
    return fromTicks(__int128(m_value) * scale / m_timescale - __int128(other.m_value) * scale / other.m_timescale, scale);
}

std::strong_ordering MediaTime::operator<=>(const MediaTime &other) const
{
    // false orders before true, which puts invalid times first and makes two of them equal.
    if (!m_valid || !other.m_valid)
        return m_valid <=> other.m_valid;
    // Cross-multiplying avoids division and rounding: 1/2 and 2/4 both give 4. Valid timescales
    // are positive, so the order is never reversed.
    const __int128 left = __int128(m_value) * other.m_timescale;
    const __int128 right = __int128(other.m_value) * m_timescale;
    return left < right ? std::strong_ordering::less : left > right ? std::strong_ordering::greater : std::strong_ordering::equal;
}
