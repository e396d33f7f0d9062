#pragma once

#include <cstdint>
#include <optional>

// A moment on an audio timeline: a sample position at a rate, a host time (nanoseconds of the
// monotonic clock, MediaClock's host clock), or both.
class AudioTime
{
public:
    static AudioTime atSampleTime(int64_t sampleTime, double sampleRate) { return AudioTime(sampleTime, sampleRate, std::nullopt); }
    static AudioTime atHostTime(uint64_t hostTime) { return AudioTime(std::nullopt, 0, hostTime); }
    static AudioTime atHostTime(uint64_t hostTime, int64_t sampleTime, double sampleRate) { return AudioTime(sampleTime, sampleRate, hostTime); }

    bool isSampleTimeValid() const { return m_sampleTime.has_value(); }
    bool isHostTimeValid() const { return m_hostTime.has_value(); }
    int64_t sampleTime() const { return m_sampleTime.value_or(0); }
    double sampleRate() const { return m_sampleRate; }
    uint64_t hostTime() const { return m_hostTime.value_or(0); }

    bool operator==(const AudioTime &) const = default;

private:
    AudioTime(std::optional<int64_t> sampleTime, double sampleRate, std::optional<uint64_t> hostTime)
        : m_sampleTime(sampleTime), m_sampleRate(sampleRate), m_hostTime(hostTime) {}

    std::optional<int64_t> m_sampleTime;
    double m_sampleRate;
    std::optional<uint64_t> m_hostTime;
};
