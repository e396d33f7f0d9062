/*
 * Derives encoder settings from the source format's size and the preset's bit-rate ceiling; codec,
 * frame rate and the audio values stay at the structs' defaults.
 */
#include "platform/mediafiles/OutputSettingsAssistant.h"

#include <algorithm>

namespace {

// About 0.1 bit per pixel at 30 fps for screen content; the preset bounds the rate.
int bitRateFor(int width, int height, int frameRate, OutputSettingsAssistant::Preset preset)
{
    const int presetMaximum = preset == OutputSettingsAssistant::Preset::p3840x2160 ? 40'000'000 : 12'000'000;
    // Widening the first factor forms the product in 64 bits. At 30 fps, 1920x1080 gives
    // 6,220,800; 3840x2160 gives 24,883,200, which the p1920x1080 preset cuts to 12,000,000;
    // 320x240 gives 230,400, raised to 500,000.
    const qint64 rate = qint64(width) * height * frameRate / 10;
    return int(std::clamp<qint64>(rate, 500'000, presetMaximum));
}

} // namespace

std::optional<OutputSettingsAssistant> OutputSettingsAssistant::forPreset(Preset preset)
{
    return OutputSettingsAssistant(preset);
}

std::optional<VideoSettings> OutputSettingsAssistant::videoSettings() const
{
    if (!m_sourceVideoFormat || m_sourceVideoFormat->mediaType() != FormatDescription::MediaType::video)
        return std::nullopt;
    VideoSettings settings;
    settings.width = m_sourceVideoFormat->width();
    settings.height = m_sourceVideoFormat->height();
    settings.averageBitRate = bitRateFor(settings.width, settings.height, settings.expectedFrameRate, m_preset);
    return settings;
}

std::optional<AudioSettings> OutputSettingsAssistant::audioSettings() const
{
    return AudioSettings();
}
