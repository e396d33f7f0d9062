// Peak resident memory of a 60-minute 1080p30 recording and its stop, through the capture engine
// with the real FFmpeg writer, reader and spooling mixer. The frames and audio are synthetic: a
// fake stream delivers screen-like frames (BenchSupport::screenFrames) as fast as the video input
// takes them, with a 48 kHz stereo system-audio buffer a frame, and a fake microphone delivers
// 1,024-frame 44.1 kHz buffers on the same timeline, so the hour runs faster than real time. It
// needs no desktop.
//
// CORVANE_BENCH_MEMORY_RECORDING_SECONDS sets the recorded length (default 3,600 s); the
// resident size is printed every five minutes of recording, so a shorter run shows the trend.
#include "BenchSupport.h"
#include "CaptureBenchSupport.h"

#include "base/PlatformService.h"
#include "platform/audio/fake/FakeAudioInput.h"
#include "platform/audio/fake/FakeCaptureDeviceAuthorization.h"
#include "platform/screen/fake/FakeCaptureStream.h"
#include "platform/mediafiles/linux/LinuxMediaFactory.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include <unistd.h>

using namespace BenchSupport;
using namespace CaptureBenchSupport;

namespace {

constexpr double systemRate = 48'000;
constexpr double microphoneRate = 44'100;
constexpr uint32_t microphoneTapFrames = 1'024;
// The stream clock runs from host time zero; the first frame comes a second after it, since a
// first frame at zero would read as no frame.
constexpr int64_t originNanoseconds = 1'000'000'000;

// The Linux media objects, with a microphone of the benchmark's and the recording's video input kept.
class SyntheticMediaFactory : public MediaFactory
{
public:
    SyntheticMediaFactory() { microphone->setInputFormat(PcmFormat::standard(microphoneRate, 1)); }

    std::shared_ptr<AssetWriter> makeAssetWriter(const QString &path) override { return m_media.makeAssetWriter(path); }
    std::shared_ptr<AssetWriterInput> makeWriterInput(const AssetWriterInput::Settings &settings) override
    {
        auto input = m_media.makeWriterInput(settings);
        if (!videoInput && std::holds_alternative<VideoSettings>(settings))
            videoInput = input;
        return input;
    }
    std::shared_ptr<AssetReader> makeAssetReader(const QString &path) override { return m_media.makeAssetReader(path); }
    std::shared_ptr<AudioInput> makeAudioInput() override { return microphone; }
    std::shared_ptr<OfflineMixer> makeOfflineMixer() override { return m_media.makeOfflineMixer(); }
    std::shared_ptr<SystemAudioSource> makeSystemAudioSource() override { return m_media.makeSystemAudioSource(); }

    std::shared_ptr<FakeAudioInput> microphone = std::make_shared<FakeAudioInput>();
    std::shared_ptr<AssetWriterInput> videoInput;

private:
    LinuxMediaFactory m_media;
};

// A stream that counts the samples its outputs have handled, so that the benchmark delivers the next
// frame only once the engine has taken the last one, as a real stream's frame interval lets it.
class CountingStream : public CaptureStream
{
public:
    CountingStream(std::unique_ptr<CaptureStream> inner, std::shared_ptr<std::atomic<int64_t>> handled)
        : m_inner(std::move(inner)), m_handled(std::move(handled))
    {
    }

    void addStreamOutput(StreamOutputType type, SampleHandler handler, CallbackQueue queue) override
    {
        m_inner->addStreamOutput(type, std::move(handler), [queue = std::move(queue), handled = m_handled](std::function<void()> work) {
            queue([work = std::move(work), handled] {
                work();
                ++*handled;
            });
        });
    }
    QCoro::Task<void> startCapture() override { return m_inner->startCapture(); }
    void stopCapture(StopCompletion completion) override { m_inner->stopCapture(std::move(completion)); }
    std::optional<MediaClock> synchronizationClock() const override { return m_inner->synchronizationClock(); }

private:
    std::unique_ptr<CaptureStream> m_inner;
    std::shared_ptr<std::atomic<int64_t>> m_handled;
};

class CountingStreamFactory : public CaptureStreamFactory
{
public:
    std::unique_ptr<CaptureStream> createStream(const ContentFilter &filter, const StreamConfiguration &configuration,
                                                CaptureStreamDelegate *delegate) override
    {
        return std::make_unique<CountingStream>(fakes.createStream(filter, configuration, delegate), handled);
    }

    FakeCaptureStreamFactory fakes;
    std::shared_ptr<std::atomic<int64_t>> handled = std::make_shared<std::atomic<int64_t>>(0);
};

PcmBuffer tone(double rate, int channels, uint32_t frames, int64_t offset, double frequency)
{
    auto buffer = PcmBuffer::create(PcmFormat::standard(rate, channels), frames);
    buffer->setFrameLength(frames);
    for (int c = 0; c < channels; ++c)
        for (uint32_t f = 0; f < frames; ++f)
            buffer->floatChannelData(c)[f] = float(0.3 * std::sin(2 * M_PI * frequency * double(offset + f) / rate));
    return std::move(*buffer);
}

void recordAnHour(benchmark::State &state)
{
    const int seconds = secondsFromEnvironment("CORVANE_BENCH_MEMORY_RECORDING_SECONDS", 3'600);
    CountingStreamFactory streams;
    SyntheticMediaFactory media;
    FakeCaptureDeviceAuthorization authorization;
    const PlatformService<CaptureStreamFactory>::Installation streamsInstalled(&streams);
    const PlatformService<MediaFactory>::Installation mediaInstalled(&media);
    const PlatformService<CaptureDeviceAuthorization>::Installation authorizationInstalled(&authorization);

    ShareableDisplay display;
    display.displayID = 1;
    display.frame = QRectF(0, 0, width, height);
    display.pointPixelScale = 1;
    const QString output = QDir::temp().filePath(QStringLiteral("corvane-bench-capturememory.mp4"));

    for (auto _ : state) {
        // Three distinct frames (25 MB) stand for the screen; the moving window differs in each.
        auto frames = screenFrames(3);
        EngineObserver observer;
        const std::shared_ptr<CaptureEngine> engine =
            QCoro::waitFor(CaptureEngine::create(QUrl::fromLocalFile(output), ContentFilter::displayExcluding(display, {}, {})));
        engine->setDelegate(&observer);
        QCoro::waitFor(engine->start());
        FakeCaptureStream &stream = *streams.fakes.lastStream();
        const double before = residentMegabytes();
        std::printf("resident before recording: %.0f MB (the three frames are 25 MB of it)\n", before);

        const auto started = std::chrono::steady_clock::now();
        int64_t microphoneSamples = 0;
        const int64_t frameCount = int64_t(seconds) * fps;
        for (int64_t i = 0; i < frameCount; ++i) {
            // Two samples a frame: the screen and the system audio.
            while (streams.handled->load() < 2 * i || !media.videoInput->isReadyForMoreMediaData())
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            const MediaTime at = MediaTime(i, fps) + MediaTime(originNanoseconds, MediaClock::hostTimescale);
            SampleBuffer frame = SampleBuffer::video(frames[size_t(i % 3)], {MediaTime(1, fps), at, MediaTime::invalid()});
            frame.setSampleAttachments({QVariantMap{{SampleBuffer::frameStatusKey, int(SampleBuffer::FrameStatus::complete)}}});
            stream.push(frame, StreamOutputType::screen);

            const auto systemFrames = uint32_t(systemRate / fps);
            SampleBuffer audio = SampleBuffer::audio(std::make_shared<const PcmBuffer>(tone(systemRate, 2, systemFrames, i * systemFrames, 440)),
                                                     {MediaTime(1, int32_t(systemRate)), at, MediaTime::invalid()});
            audio.setSampleAttachments({QVariantMap{{SampleBuffer::frameStatusKey, int(SampleBuffer::FrameStatus::complete)}}});
            stream.push(audio, StreamOutputType::audio);

            while (double(microphoneSamples) < double(i + 1) * microphoneRate / fps) {
                const auto host = uint64_t(originNanoseconds + microphoneSamples * MediaClock::hostTimescale / int64_t(microphoneRate));
                media.microphone->deliver(tone(microphoneRate, 1, microphoneTapFrames, microphoneSamples, 1'250), AudioTime::atHostTime(host));
                microphoneSamples += microphoneTapFrames;
            }
            if ((i + 1) % (fps * 300) == 0) {
                std::printf("after %lld min of recording: resident %.0f MB, peak %.0f MB (%.1fx real time)\n",
                            static_cast<long long>((i + 1) / fps / 60), residentMegabytes(), peakResidentMegabytes(),
                            double(i + 1) / fps / std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
                std::fflush(stdout);
            }
        }
        const double peakRecording = peakResidentMegabytes();
        const int dropped = engine->streamOutput().droppedFrameCount();
        // A real stream's frame pool goes with its capture thread when the stop begins; frames
        // the engine still holds stay alive through their own references.
        frames.clear();
        QCoro::waitFor(engine->stop());
        if (!observer.completed())
            state.SkipWithError("the recording's stop did not complete");
        const double peak = peakResidentMegabytes();

        state.counters["peak_rss_mb"] = peak;
        state.counters["peak_rss_recording_mb"] = peakRecording;
        state.counters["droppedFrameCount"] = dropped;
        std::printf("%d min 1080p30 recording, synthetic frames: peak RSS %.0f MB while recording, %.0f MB with the stop "
                    "(targets: 300 MB recording, 350 MB with the stop); %d frames dropped\n",
                    seconds / 60, peakRecording, peak, dropped);
    }
    QFile::remove(output);
}

} // namespace

BENCHMARK(recordAnHour)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
