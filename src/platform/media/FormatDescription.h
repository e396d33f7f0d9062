#pragma once

#include "platform/media/MediaStatus.h"
#include "platform/media/PcmFormat.h"

#include <optional>

// What a sample buffer holds: BGRA video of a size, or PCM audio of a format (its audio stream
// description).
class FormatDescription
{
public:
    enum class MediaType { video, audio };
    enum class VideoCodec { bgra, h264 };

    // Uncompressed BGRA frames of a size.
    static FormatDescription video(int width, int height) { return FormatDescription(MediaType::video, VideoCodec::bgra, width, height, std::nullopt); }
    // Video of a codec and size; paramError for an empty size.
    static MediaStatus createVideo(VideoCodec codec, int width, int height, std::optional<FormatDescription> &result);
    // The audio format description of a stream description; paramError when the format is unusable.
    static MediaStatus createAudio(const PcmFormat &streamDescription, std::optional<FormatDescription> &result);

    MediaType mediaType() const { return m_mediaType; }
    VideoCodec videoCodec() const { return m_videoCodec; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // Present for audio only.
    const std::optional<PcmFormat> &audioStreamDescription() const { return m_audio; }

    bool operator==(const FormatDescription &) const = default;

private:
    FormatDescription(MediaType type, VideoCodec codec, int width, int height, std::optional<PcmFormat> audio)
        : m_mediaType(type), m_videoCodec(codec), m_width(width), m_height(height), m_audio(audio) {}

    MediaType m_mediaType;
    VideoCodec m_videoCodec;
    int m_width;
    int m_height;
    std::optional<PcmFormat> m_audio;
};
