#pragma once

#include "platform/mediafiles/MediaFactory.h"
#include "platform/mediafiles/fake/FakeAssetReader.h"
#include "platform/mediafiles/fake/FakeAssetWriter.h"
#include "platform/audio/fake/FakeAudioInput.h"
#include "platform/audio/fake/FakeOfflineMixer.h"
#include "platform/audio/fake/FakeSystemAudioSource.h"

#include <QStringList>

#include <functional>
#include <thread>
#include <vector>

// Makes fakes and keeps them, so a test can script and inspect what the code under test made.
// `prepare...` hooks run on each new object before it is handed out. A reader of a file that one of
// its writers completed sees that writer's video track, as long as its appended frames last.
class FakeMediaFactory final : public MediaFactory
{
public:
    std::shared_ptr<AssetWriter> makeAssetWriter(const QString &path) override;
    std::shared_ptr<AssetWriterInput> makeWriterInput(const AssetWriterInput::Settings &settings) override;
    std::shared_ptr<AssetReader> makeAssetReader(const QString &path) override;
    // Through a reader of its own, kept and prepared like the others, which reader creation
    // failures leave alone.
    std::vector<AssetReader::Track> loadVideoTracks(const QString &path) override;
    std::shared_ptr<AudioInput> makeAudioInput() override;
    std::shared_ptr<OfflineMixer> makeOfflineMixer() override;
    std::shared_ptr<SystemAudioSource> makeSystemAudioSource() override;

    // Script: writers (readers) cannot be created from now on.
    void failWriterCreation(QString error) { m_writerError = std::move(error); }
    void failReaderCreation(QString error) { m_readerError = std::move(error); }
    std::function<void(FakeAssetWriter &)> prepareWriter;
    std::function<void(FakeAssetReader &)> prepareReader;
    std::function<void(FakeAudioInput &)> prepareAudioInput;
    std::function<void(FakeOfflineMixer &)> prepareMixer;

    // Record, in creation order.
    std::vector<std::shared_ptr<FakeAssetWriter>> writers;
    std::vector<std::shared_ptr<FakeAssetWriterInput>> writerInputs;
    std::vector<std::shared_ptr<FakeAssetReader>> readers;
    std::vector<std::shared_ptr<FakeAudioInput>> audioInputs;
    std::vector<std::shared_ptr<FakeOfflineMixer>> mixers;
    std::vector<std::shared_ptr<FakeSystemAudioSource>> systemAudioSources;
    std::vector<std::thread::id> writerCreationThreads;

private:
    std::shared_ptr<FakeAssetReader> makeReader(const QString &path);

    std::optional<QString> m_writerError;
    std::optional<QString> m_readerError;
};
