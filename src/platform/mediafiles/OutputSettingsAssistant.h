#pragma once

#include "platform/media/FormatDescription.h"
#include "platform/mediafiles/OutputSettings.h"

#include <optional>

// Suggests writer settings for a preset and a source format. The video settings follow the source
// video format's size; without a source format there are none.
class OutputSettingsAssistant
{
public:
    enum class Preset { p1920x1080, p3840x2160 };

    // None for a preset this platform cannot encode.
    static std::optional<OutputSettingsAssistant> forPreset(Preset preset);

    void setSourceVideoFormat(const FormatDescription &format) { m_sourceVideoFormat = format; }
    std::optional<VideoSettings> videoSettings() const;
    std::optional<AudioSettings> audioSettings() const;

private:
    explicit OutputSettingsAssistant(Preset preset) : m_preset(preset) {}

    Preset m_preset;
    std::optional<FormatDescription> m_sourceVideoFormat;
};
