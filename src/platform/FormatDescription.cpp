#include "platform/FormatDescription.h"

MediaStatus FormatDescription::createAudio(const PcmFormat &streamDescription, std::optional<FormatDescription> &result)
{
    if (!streamDescription.isValid())
        return MediaStatusCode::paramError;
    result = FormatDescription(MediaType::audio, 0, 0, streamDescription);
    return MediaStatusCode::noError;
}
