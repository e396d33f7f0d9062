#pragma once

#include "platform/MediaStatus.h"
#include "platform/PcmFormat.h"

#include <optional>

// What a sample buffer holds: BGRA video of a size, or PCM audio of a format (its audio stream
// description).
class FormatDescription
{
public:
    enum class MediaType { video, audio };

    static FormatDescription video(int width, int height) { return FormatDescription(MediaType::video, width, height, std::nullopt); }
    // The audio format description of a stream description; paramError when the format is unusable.
    static MediaStatus createAudio(const PcmFormat &streamDescription, std::optional<FormatDescription> &result);

    MediaType mediaType() const { return m_mediaType; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // Present for audio only.
    const std::optional<PcmFormat> &audioStreamDescription() const { return m_audio; }

    bool operator==(const FormatDescription &) const = default;

private:
    FormatDescription(MediaType type, int width, int height, std::optional<PcmFormat> audio)
        : m_mediaType(type), m_width(width), m_height(height), m_audio(audio) {}

    MediaType m_mediaType;
    int m_width;
    int m_height;
    std::optional<PcmFormat> m_audio;
};
