// The stop's work for a 60 s 1080p recording: decode the temporary file to BGRA, encode it again and
// mix two audio sources into AAC, against ffmpeg doing the same decode, mix and encode.
#include "BenchSupport.h"

#include "platform/mediafiles/linux/LinuxMediaFactory.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

using namespace BenchSupport;

namespace {

constexpr int seconds = 60;

// One audio input of the mix. Its raw file holds 32-bit float samples without a header, so the
// rate and channel count kept here are also what ffmpeg has to be told.
struct Source
{
    double rate;
    int channels;
    double frequency;
    QString rawPath;
};

// The offset is the position of the buffer's first frame in the whole tone. The phase is computed
// from it, so the buffer at 1024 continues where frame 1023 left off, without a click. Every
// channel gets the same tone, and at an amplitude of 0.3 two sources add up to at most 0.6, clear
// of clipping.
PcmBuffer toneBuffer(const Source &source, uint32_t frames, int64_t offset)
{
    auto buffer = PcmBuffer::create(PcmFormat::standard(source.rate, source.channels), frames);
    buffer->setFrameLength(frames);
    for (int c = 0; c < source.channels; ++c)
        for (uint32_t f = 0; f < frames; ++f)
            buffer->floatChannelData(c)[f] = float(0.3 * std::sin(2 * M_PI * source.frequency * double(offset + f) / source.rate));
    return std::move(*buffer);
}

// The recording: a fragmented 60 s file written in real time, and each source as raw audio for ffmpeg.
void record(LinuxMediaFactory &factory, const QString &path, const std::vector<Source> &sources)
{
    const auto frames = screenFrames(fps);
    auto writer = factory.makeAssetWriter(path);
    auto input = factory.makeWriterInput(videoSettings());
    input->setExpectsMediaDataInRealTime(true);
    writer->add(input);
    writer->startWriting();
    writer->startSession(MediaTime::zero());
    for (int i = 0; i < seconds * fps; ++i) {
        // The pace is set by how fast the input takes frames. The minute on the file's timeline
        // comes from the timestamps, i / fps for frame i, and the pictures repeat every second so
        // that only one second of them is held in memory.
        while (!input->isReadyForMoreMediaData())
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        input->append(SampleBuffer::video(frames[size_t(i % fps)], {MediaTime(1, fps), MediaTime(i, fps), MediaTime::invalid()}));
    }
    input->markAsFinished();
    // The session ends at the timestamp of the last frame: at 30 frames per second that would be
    // 1799/30.
    writer->endSession(MediaTime(seconds * fps - 1, fps));
    waitForFinish(*writer);

    for (const Source &source : sources) {
        QFile raw(source.rawPath);
        raw.open(QIODevice::WriteOnly);
        const auto total = int64_t(source.rate) * seconds;
        // Only whole buffers are written, so the files run slightly over the minute: 2,880,000
        // frames at 48 kHz take 2813 buffers, the last reaching 512 frames past the end. The mixer
        // is fed by the same steps.
        for (int64_t s = 0; s < total; s += 1024) {
            const PcmBuffer buffer = toneBuffer(source, 1024, s);
            // The buffer keeps each channel apart, whereas the raw file needs the channels of a
            // frame next to each other, so the frame is the outer loop.
            for (uint32_t f = 0; f < 1024; ++f)
                for (int c = 0; c < source.channels; ++c)
                    raw.write(reinterpret_cast<const char *>(buffer.floatChannelData(c) + f), sizeof(float));
        }
    }
}

void reencodeAndMix(benchmark::State &state)
{
    LinuxMediaFactory factory;
    const QString temporary = QDir::temp().filePath(QStringLiteral("corvane-bench-stop-temporary.mp4"));
    const QString ours = QDir::temp().filePath(QStringLiteral("corvane-bench-stop.mp4"));
    const QString theirs = QDir::temp().filePath(QStringLiteral("corvane-bench-stop-ffmpeg.mp4"));
    // The sources differ in rate and channel count, so the mix has to resample one and spread the
    // other over two channels. Their order here is also the order of ffmpeg's inputs 1 and 2.
    const std::vector<Source> sources{{48'000, 2, 440, QDir::temp().filePath(QStringLiteral("corvane-bench-system.f32"))},
                                      {44'100, 1, 880, QDir::temp().filePath(QStringLiteral("corvane-bench-mic.f32"))}};
    // Done once, before the timed loop; the iterations only read these files.
    record(factory, temporary, sources);

    for (auto _ : state) {
        // Scheduling happens during the recording; the stop only renders.
        auto mixer = factory.makeOfflineMixer();
        mixer->enableManualRenderingMode(PcmFormat::standard(44'100, 2), 4096);
        for (const Source &source : sources) {
            auto node = mixer->attachPlayerNode(PcmFormat::standard(source.rate, source.channels));
            for (int64_t s = 0; s < int64_t(source.rate) * seconds; s += 1024)
                node->scheduleBuffer(toneBuffer(source, 1024, s), AudioTime::atSampleTime(s, source.rate));
            node->play();
        }
        mixer->start();

        // Both clocks start after the tones have been computed and scheduled, so that this
        // preparation is not charged to the stop.
        const double before = processCpuSeconds();
        const auto started = std::chrono::steady_clock::now();
        auto reader = factory.makeAssetReader(temporary);
        const auto tracks = reader->loadVideoTracks();
        auto output = reader->makeBgraTrackOutput(tracks.at(0));
        reader->add(output);
        reader->startReading();
        auto writer = factory.makeAssetWriter(ours);
        auto video = factory.makeWriterInput(videoSettings());
        auto audio = factory.makeWriterInput(AudioSettings());
        writer->add(video);
        writer->add(audio);
        writer->startWriting();
        writer->startSession(MediaTime::zero());
        // One buffer serves all renders; its 4096 frames match the maximum given to the mixer.
        auto pcm = PcmBuffer::create(mixer->manualRenderingFormat(), 4096);
        const int64_t target = int64_t(44'100) * seconds;
        bool videoDone = false;
        bool audioDone = false;
        MediaTime last;
        // One thread takes turns between the two inputs, as the stop's serial queue does.
        while (!videoDone || !audioDone) {
            bool worked = false;
            // Each input is fed until it takes no more, then the other gets its turn.
            while (!videoDone && video->isReadyForMoreMediaData()) {
                auto next = output->copyNextSampleBuffer();
                // No further sample means the end of the recording. The input is marked finished
                // exactly once, since the flag keeps this loop from being entered again.
                if (!next) {
                    video->markAsFinished();
                    videoDone = true;
                    break;
                }
                // Remembered because the writer's session is closed at the time of the final
                // frame.
                last = next->presentationTimeStamp();
                video->append(*next);
                worked = true;
            }
            while (!audioDone && audio->isReadyForMoreMediaData()) {
                // Read before rendering, so it is the position of this block's first frame and
                // becomes its timestamp, t / 44100.
                const int64_t t = mixer->manualRenderingSampleTime();
                if (t >= target) {
                    audio->markAsFinished();
                    audioDone = true;
                    break;
                }
                // The last block is cut to land on the target: 2,646,000 frames are 645 blocks of
                // 4096 and one of 4080.
                mixer->renderOffline(uint32_t(std::min<int64_t>(4096, target - t)), *pcm);
                std::optional<FormatDescription> format;
                FormatDescription::createAudio(pcm->format(), format);
                SampleBuffer buffer;
                SampleBuffer::create(*format, pcm->frameLength(), {MediaTime(1, 44'100), MediaTime(t, 44'100), MediaTime::invalid()}, buffer);
                buffer.setDataBufferFromAudioBufferList(*pcm);
                audio->append(buffer);
                worked = true;
            }
            // Sleeps only when neither input took anything. Spinning instead would add to the CPU
            // seconds being compared.
            if (!worked)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        writer->endSession(last);
        // The wait comes before the clocks are read, so the time to finish the file is included,
        // as it is in ffmpeg's run.
        waitForFinish(*writer);
        const double ourCpu = processCpuSeconds() - before;
        const double ourWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

        const auto ffmpegStarted = std::chrono::steady_clock::now();
        QStringList arguments{QStringLiteral("-i"), temporary};
        // ffmpeg applies these options to the input that follows them, so each source's format,
        // rate and channels must come before its own -i.
        for (const Source &source : sources)
            arguments << QStringLiteral("-f") << QStringLiteral("f32le") << QStringLiteral("-ar") << QString::number(source.rate)
                      << QStringLiteral("-ac") << QString::number(source.channels) << QStringLiteral("-i") << source.rawPath;
        // Input 0 is the recording, 1 and 2 are the raw sources. normalize=0 makes amix add them
        // at full level instead of scaling them down, and the result is brought to 44.1 kHz stereo
        // like the mixer's output.
        arguments << QStringLiteral("-filter_complex")
                  << QStringLiteral("[0:v]format=bgra[v];[1:a][2:a]amix=inputs=2:normalize=0,aresample=44100,aformat=channel_layouts=stereo[a]")
                  << QStringLiteral("-map") << QStringLiteral("[v]") << QStringLiteral("-map") << QStringLiteral("[a]");
        // The encoder arguments are derived from the same video settings that the writer input was
        // given, so both sides encode to the same terms.
        arguments << x264Arguments(videoSettings()) << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a")
                  << QStringLiteral("128k") << QStringLiteral("-movflags") << QStringLiteral("+faststart") << theirs;
        const double ffmpegCpu = runFfmpeg(arguments);
        const double ffmpegWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - ffmpegStarted).count();

        // A minute handled in 12 s of wall time is reported as 5 times real time.
        reportAgainstFfmpeg(state, ourCpu, ffmpegCpu, seconds / ourWall);
        state.counters["ffmpeg_realtime_factor"] = seconds / ffmpegWall;
        std::printf("stop of a 60 s 1080p recording: %.1f CPU s, ffmpeg %.1f CPU s, ratio %.2f (target <= 1.2); %.1fx real time "
                    "(ffmpeg %.1fx)\n",
                    ourCpu, ffmpegCpu, ourCpu / ffmpegCpu, seconds / ourWall, seconds / ffmpegWall);
    }
    // Removed only after the loop, as every iteration reads the recording and the raw sources
    // again.
    for (const QString &path : {temporary, ours, theirs, sources[0].rawPath, sources[1].rawPath})
        QFile::remove(path);
}

} // namespace

BENCHMARK(reencodeAndMix)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
