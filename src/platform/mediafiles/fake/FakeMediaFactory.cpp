/*
 * Each factory method builds a fake, appends it to a public list and returns that same shared
 * object, so a test inspects the very instance the code under test uses. Where a hook exists and
 * is set, it runs before the object joins its list. Writers and readers are linked through
 * makeReader(), which looks among the writers made so far for one that completed the requested
 * path.
 */
#include "platform/mediafiles/fake/FakeMediaFactory.h"

#include "diagnostics/TextError.h"

#include <algorithm>

std::shared_ptr<AssetWriter> FakeMediaFactory::makeAssetWriter(const QString &path)
{
    // Recorded before the scripted failure, so a failed attempt adds a thread here but no entry to
    // `writers`.
    writerCreationThreads.push_back(std::this_thread::get_id());
    if (m_writerError)
        throw TextError(*m_writerError);
    auto writer = std::make_shared<FakeAssetWriter>(path);
    if (prepareWriter)
        prepareWriter(*writer);
    writers.push_back(writer);
    return writer;
}

std::shared_ptr<AssetWriterInput> FakeMediaFactory::makeWriterInput(const AssetWriterInput::Settings &settings)
{
    auto input = std::make_shared<FakeAssetWriterInput>(settings);
    writerInputs.push_back(input);
    return input;
}

std::shared_ptr<AssetReader> FakeMediaFactory::makeAssetReader(const QString &path)
{
    if (m_readerError)
        throw TextError(*m_readerError);
    return makeReader(path);
}

std::vector<AssetReader::Track> FakeMediaFactory::loadVideoTracks(const QString &path)
{
    return makeReader(path)->loadVideoTracks();
}

std::shared_ptr<FakeAssetReader> FakeMediaFactory::makeReader(const QString &path)
{
    auto reader = std::make_shared<FakeAssetReader>(path);
    // A file that one of the fake writers completed reads back as its video track.
    const auto written = std::find_if(writers.rbegin(), writers.rend(), [&](const auto &writer) {
        // The search runs from the newest writer back, so if two completed the same path, the one
        // made later supplies the track.
        return writer->outputPath() == path && writer->status() == AssetWriter::Status::completed;
    });
    if (written != writers.rend()) {
        for (const auto &input : (*written)->inputs()) {
            if (const auto *video = std::get_if<VideoSettings>(&input->outputSettings()))
                reader->setTracks({{1, video->width, video->height, input->appendedEnd()}});
        }
    }
    // Runs after the written track is filled in, so a hook can still replace it with setTracks().
    if (prepareReader)
        prepareReader(*reader);
    readers.push_back(reader);
    return reader;
}

std::shared_ptr<AudioInput> FakeMediaFactory::makeAudioInput()
{
    auto input = std::make_shared<FakeAudioInput>();
    if (prepareAudioInput)
        prepareAudioInput(*input);
    audioInputs.push_back(input);
    return input;
}

std::shared_ptr<OfflineMixer> FakeMediaFactory::makeOfflineMixer()
{
    auto mixer = std::make_shared<FakeOfflineMixer>();
    if (prepareMixer)
        prepareMixer(*mixer);
    mixers.push_back(mixer);
    return mixer;
}

std::shared_ptr<SystemAudioSource> FakeMediaFactory::makeSystemAudioSource()
{
    auto source = std::make_shared<FakeSystemAudioSource>();
    systemAudioSources.push_back(source);
    return source;
}
