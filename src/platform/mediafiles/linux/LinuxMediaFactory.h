/*
 * Maps each media role to its Linux class, building a new object on each call and keeping none of
 * them.
 */
#pragma once

#include "platform/mediafiles/MediaFactory.h"

// FFmpeg files, PulseAudio devices and the spooling offline mixer.
class LinuxMediaFactory final : public MediaFactory
{
public:
    // Sets FFmpeg's log level and malloc's threshold for the whole process.
    LinuxMediaFactory();

    // Creates or empties the file at once.
    std::shared_ptr<AssetWriter> makeAssetWriter(const QString &path) override;
    std::shared_ptr<AssetWriterInput> makeWriterInput(const AssetWriterInput::Settings &settings) override;
    std::shared_ptr<AssetReader> makeAssetReader(const QString &path) override;
    std::shared_ptr<AudioInput> makeAudioInput() override;
    std::shared_ptr<OfflineMixer> makeOfflineMixer() override;
    std::shared_ptr<SystemAudioSource> makeSystemAudioSource() override;
};
