/*
 * Checks the arguments before building a description; on paramError `result` keeps its earlier
 * value.
 */
#include "platform/media/FormatDescription.h"

MediaStatus FormatDescription::createAudio(const PcmFormat &streamDescription, std::optional<FormatDescription> &result)
{
    if (!streamDescription.isValid())
        return MediaStatusCode::paramError;
    // Codec and size mean nothing for audio, but equality compares them too, so they are fixed
    // here.
    result = FormatDescription(MediaType::audio, VideoCodec::bgra, 0, 0, streamDescription);
    return MediaStatusCode::noError;
}

MediaStatus FormatDescription::createVideo(VideoCodec codec, int width, int height, std::optional<FormatDescription> &result)
{
    if (width <= 0 || height <= 0)
        return MediaStatusCode::paramError;
    result = FormatDescription(MediaType::video, codec, width, height, std::nullopt);
    return MediaStatusCode::noError;
}
