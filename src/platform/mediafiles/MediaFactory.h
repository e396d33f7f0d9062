#pragma once

#include "platform/mediafiles/AssetReader.h"
#include "platform/mediafiles/AssetWriter.h"
#include "platform/mediafiles/AssetWriterInput.h"
#include "platform/audio/AudioInput.h"
#include "platform/audio/OfflineMixer.h"
#include "platform/audio/SystemAudioSource.h"

#include <QString>

#include <memory>

// Makes the media objects of one recording. Installed process-wide through PlatformService.
class MediaFactory
{
public:
    virtual ~MediaFactory() = default;

    // An MP4 writer for `path`; throws TextError when the file cannot be created.
    virtual std::shared_ptr<AssetWriter> makeAssetWriter(const QString &path) = 0;
    virtual std::shared_ptr<AssetWriterInput> makeWriterInput(const AssetWriterInput::Settings &settings) = 0;
    // A reader of the MP4 file at `path`; throws TextError when it cannot be opened.
    virtual std::shared_ptr<AssetReader> makeAssetReader(const QString &path) = 0;
    // Opens the MP4 file at `path` as an asset and loads its video tracks; throws TextError when the
    // file is missing or unreadable.
    virtual std::vector<AssetReader::Track> loadVideoTracks(const QString &path) { return makeAssetReader(path)->loadVideoTracks(); }
    virtual std::shared_ptr<AudioInput> makeAudioInput() = 0;
    virtual std::shared_ptr<OfflineMixer> makeOfflineMixer() = 0;
    virtual std::shared_ptr<SystemAudioSource> makeSystemAudioSource() = 0;
};
