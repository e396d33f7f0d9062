#pragma once

#include "capture/CaptureEngine.h"
#include "capture/CaptureEngineDelegate.h"
#include "platform/screen/CaptureStream.h"
#include "platform/mediafiles/OutputSettings.h"
#include "base/PlatformService.h"
#include "platform/mediafiles/linux/LinuxMediaFactory.h"
#include "platform/audio/linux/PulseCaptureDeviceAuthorization.h"
#include "platform/audio/linux/PulseSystemAudioSource.h"
#include "platform/screen/linux/X11CaptureStream.h"
#include "platform/screen/linux/X11ShareableContent.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <optional>
#include <thread>

// Shared by the capture engine's benchmarks.
namespace CaptureBenchSupport {

// The recording length in seconds: the environment variable `variable` when set, else `fallback`,
// so that a long benchmark can be run shorter while developing.
int secondsFromEnvironment(const char *variable, int fallback);

// The video settings the capture engine gives a recording of `width` × `height` pixels.
VideoSettings engineVideoSettings(int width, int height);

// Moving content on the test display, drawn on a thread and X connection of its own: a
// 1280×720 window at (320, 180) whose background scrolls a band of colour, with a block of
// text-like stripes that scrolls up and a 200×200 square that sweeps across it, redrawn every
// 33 ms. Its thread's CPU is kept apart so that it can be taken out of the process's.
class MovingContent
{
public:
    MovingContent();
    ~MovingContent();

    MovingContent(const MovingContent &) = delete;
    MovingContent &operator=(const MovingContent &) = delete;

    double cpuSeconds() const { return m_cpuSeconds.load(); }

private:
    void run();

    std::atomic<bool> m_stop = false;
    std::atomic<double> m_cpuSeconds = 0;
    std::thread m_thread;
};

// A sine played inside the PulseAudio daemon into `sink` (module-sine), so that no child process
// of ours adds to the CPU counted for ffmpeg; unloaded when destroyed.
class PulseSine
{
public:
    PulseSine(const QString &sink, int frequency);
    ~PulseSine();

    PulseSine(const PulseSine &) = delete;
    PulseSine &operator=(const PulseSine &) = delete;

private:
    QString m_module;
};

// Hears whether an engine's stop completed, and when each stage began.
class EngineObserver : public QObject, public CaptureEngineDelegate
{
public:
    void captureEngineDidChangeState(CaptureEngine &engine, const CaptureEngineState &state) override;
    bool completed() const { return m_last && m_last->value() == CaptureEngineState::Case::completed; }
    // One line per stage reported since the stop began: its name, how long it lasted (up to the
    // next report) and the resident size when it began.
    void printStageTimes() const;

    // When set, the temporary file is hard-linked there once it is whole, before the stop removes it.
    QString keepTemporaryFileAt;

private:
    std::optional<CaptureEngineState> m_last;
    struct Stage
    {
        CaptureEngineState::Case state;
        std::chrono::steady_clock::time_point began;
        double residentMegabytes;
    };
    std::vector<Stage> m_stages;
};

// Samples the process's threads every 50 ms while it lives: the CPU each named group of threads
// used (a codec's worker threads carry the name of the thread that started them), counting a
// thread that ended between two samples up to its last one, and the largest resident size seen.
class ThreadSampler
{
public:
    ThreadSampler();
    ~ThreadSampler();

    ThreadSampler(const ThreadSampler &) = delete;
    ThreadSampler &operator=(const ThreadSampler &) = delete;

    // Ends the sampling; then the figures below stay as they are.
    void stop();
    std::map<std::string, double> cpuSecondsByName() const;
    double peakResidentMegabytes() const;

private:
    struct Thread
    {
        std::string name;
        double startSeconds = -1;
        double lastSeconds = 0;
    };
    void sample(bool first);

    std::map<int, Thread> m_threads;
    double m_peakResident = 0;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

// Wraps a capture stream factory and remembers the last stream it made.
class RememberingStreamFactory : public CaptureStreamFactory
{
public:
    explicit RememberingStreamFactory(CaptureStreamFactory &inner) : m_inner(inner) {}

    std::unique_ptr<CaptureStream> createStream(const ContentFilter &filter, const StreamConfiguration &configuration,
                                                CaptureStreamDelegate *delegate) override;
    CaptureStream *lastStream() const { return m_last; }

private:
    CaptureStreamFactory &m_inner;
    CaptureStream *m_last = nullptr;
};

// The Linux media factory, remembering the first real-time video input it made: the recording's.
class RememberingMediaFactory : public MediaFactory
{
public:
    std::shared_ptr<AssetWriter> makeAssetWriter(const QString &path) override { return m_inner.makeAssetWriter(path); }
    std::shared_ptr<AssetWriterInput> makeWriterInput(const AssetWriterInput::Settings &settings) override;
    std::shared_ptr<AssetReader> makeAssetReader(const QString &path) override { return m_inner.makeAssetReader(path); }
    std::shared_ptr<AudioInput> makeAudioInput() override { return m_inner.makeAudioInput(); }
    std::shared_ptr<OfflineMixer> makeOfflineMixer() override { return m_inner.makeOfflineMixer(); }
    std::shared_ptr<SystemAudioSource> makeSystemAudioSource() override { return m_inner.makeSystemAudioSource(); }
    // The most frames the recording's encoder queue held, and how many it can hold; 0 before one.
    size_t recordingQueuePeak() const;
    size_t recordingQueueCapacity() const;

private:
    LinuxMediaFactory m_inner;
    std::vector<std::weak_ptr<AssetWriterInput>> m_videoInputs;
};

// The real platform layer of the test desktop installed for the engine, the first display, moving
// content on it, a 440 Hz sine in the speaker sink and a 1,250 Hz sine in the microphone.
struct RecordingDesktop
{
    X11ShareableContent content;
    X11CaptureStreamFactory x11Streams{[] { return std::make_unique<PulseSystemAudioSource>(); }};
    RememberingStreamFactory streams{x11Streams};
    RememberingMediaFactory media;
    PulseCaptureDeviceAuthorization authorization;
    PlatformService<CaptureStreamFactory>::Installation streamsInstalled{&streams};
    PlatformService<MediaFactory>::Installation mediaInstalled{&media};
    PlatformService<CaptureDeviceAuthorization>::Installation authorizationInstalled{&authorization};
    ShareableDisplay display = content.current().displays.first();
    MovingContent moving;
    PulseSine speaker{QStringLiteral("spk"), 440};
    PulseSine microphone{QStringLiteral("micfeed"), 1'250};
};

} // namespace CaptureBenchSupport
