#pragma once

#include <compare>
#include <cstdint>

// A rational time: value / timescale seconds. The default value is invalid; arithmetic with an
// invalid operand stays invalid. Times at different timescales compare and subtract exactly.
class MediaTime
{
public:
    constexpr MediaTime() = default;
    constexpr MediaTime(int64_t value, int32_t timescale) : m_value(value), m_timescale(timescale), m_valid(timescale > 0) {}

    static constexpr MediaTime zero() { return MediaTime(0, 1); }
    static constexpr MediaTime invalid() { return MediaTime(); }
    // Rounds to the nearest tick of the timescale.
    static MediaTime fromSeconds(double seconds, int32_t timescale);

    constexpr bool isValid() const { return m_valid; }
    constexpr int64_t value() const { return m_value; }
    constexpr int32_t timescale() const { return m_timescale; }
    double seconds() const;

    // The same time at another timescale, truncated toward zero.
    MediaTime convertScale(int32_t timescale) const;

    MediaTime operator+(const MediaTime &other) const;
    MediaTime operator-(const MediaTime &other) const;

    // Invalid times are equal to each other and order before every valid time.
    std::strong_ordering operator<=>(const MediaTime &other) const;
    bool operator==(const MediaTime &other) const { return (*this <=> other) == std::strong_ordering::equal; }

private:
    int64_t m_value = 0;
    int32_t m_timescale = 0;
    bool m_valid = false;
};
