/*
 * Writes, reads and mixes real MP4 files and checks them with ffprobe and by decoding. Most tests
 * take one path: add an input to a writer, start writing, start the session at zero, append frames
 * while the input is ready, mark it finished, end the session and finish. A reader then opens the
 * file. Callbacks run on the main queue, so the tests wait in an event loop that the progress
 * signal wakes. One test runs this same executable as a child that records until it is killed,
 * which is why main is written out by hand.
 */
#include "MediaTestSupport.h"
#include "SignalWait.h"

#include "platform/mediafiles/linux/BgraToYuv420.h"
#include "platform/mediafiles/linux/LinuxMediaFactory.h"

#include <QCoreApplication>
#include <QFile>
#include <QtEndian>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <array>
#include <cmath>
#include <csignal>
#include <limits>
#include <numeric>

#include <sys/resource.h>

using namespace MediaTestSupport;

namespace {

// Together with the five seconds below this gives 150 frames, a number that the tests compare with
// directly.
constexpr int fps = 30;
constexpr int seconds = 5;

// The same bit rate and BT.709 colours for each size; the conversion test and the probed colour
// tags rely on BT.709.
VideoSettings videoSettings(int width, int height)
{
    VideoSettings settings;
    settings.width = width;
    settings.height = height;
    settings.averageBitRate = 2'000'000;
    settings.colorProperties = {VideoColor::itur709, VideoColor::itur709, VideoColor::itur709};
    return settings;
}

// Tells the test's event loop that the work it waits for went on.
class Progress : public QObject
{
    Q_OBJECT

signals:
    // Carries no value: those who wait check their own condition each time it is emitted.
    void advanced();
};

// Writes real-time frames at their real pace until killed, telling the parent of each second
// written with a line; run as a child process.
int writeUntilKilled(const QString &path)
{
    LinuxMediaFactory factory;
    auto writer = factory.makeAssetWriter(path);
    auto input = factory.makeWriterInput(videoSettings(320, 180));
    input->setExpectsMediaDataInRealTime(true);
    writer->add(input);
    if (!writer->startWriting())
        return 2;
    writer->startSession(MediaTime::zero());
    int index = 0;
    QTimer pace;
    // A coarse timer may drift by some per cent, which would bend the real pace the recording is
    // meant to have.
    pace.setTimerType(Qt::PreciseTimer);
    // Integer division gives 33 ms, slightly faster than 30 frames a second. The frames' times
    // come from the index and not from this timer.
    pace.setInterval(1000 / fps);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        input->append(frame(320, 180, index, fps));
        // The count goes up first, so a line follows frames 30, 60 and so on. Output to a pipe is
        // buffered, so without the flush the parent would not see the lines in time.
        if (++index % fps == 0)
            std::fputs("second\n", stdout), std::fflush(stdout);
    });
    pace.start();
    // The objects captured by reference above stay alive because the event loop runs inside this
    // function.
    return QCoreApplication::exec();
}

// Wraps a block of PCM as one sample buffer. Each sample lasts 1/rate and the first one is placed
// at sampleTime/rate: at 44,100 Hz, sample 1,024 lies about 23 ms in.
SampleBuffer audioSample(const PcmBuffer &pcm, int64_t sampleTime)
{
    std::optional<FormatDescription> format;
    FormatDescription::createAudio(pcm.format(), format);
    SampleBuffer buffer;
    const int32_t rate = int32_t(pcm.format().sampleRate);
    SampleBuffer::create(*format, pcm.frameLength(), {MediaTime(1, rate), MediaTime(sampleTime, rate), MediaTime::invalid()}, buffer);
    buffer.setDataBufferFromAudioBufferList(pcm);
    return buffer;
}

// Offset and size are in bytes, and the size includes the box's header, so offset plus size is
// where the next box starts.
struct Box
{
    QString type;
    qint64 offset = 0;
    qint64 size = 0;
};

// The top-level boxes of an MP4 file, in order.
std::vector<Box> boxesOf(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    std::vector<Box> boxes;
    qint64 offset = 0;
    // A box header takes at least 8 bytes, four of size and four of type; a shorter rest of the
    // file cannot hold another box.
    while (offset + 8 <= file.size()) {
        file.seek(offset);
        // Sixteen bytes also cover the 64-bit size that follows the type when the 32-bit size is
        // 1.
        const QByteArray header = file.read(16);
        quint64 size = qFromBigEndian<quint32>(header.constData());
        if (size == 1)
            size = qFromBigEndian<quint64>(header.constData() + 8);
        boxes.push_back({QString::fromLatin1(header.mid(4, 4)), offset, qint64(size)});
        // A size below the header's own cannot lead to a next box, and a size of 0 would repeat
        // this one for ever. The box is listed, then the walk ends.
        if (size < 8)
            break;
        offset += qint64(size);
    }
    return boxes;
}

// The names of the top-level boxes of an MP4 file, in order.
QStringList topLevelBoxes(const QString &path)
{
    QStringList names;
    for (const Box &box : boxesOf(path))
        names << box.type;
    return names;
}

// Has ffprobe decode the first video track and count its frames, instead of trusting a number
// stored in the file. Output without a readable count gives 0.
int countedFrames(const QString &path)
{
    const QString counted = QString::fromUtf8(run(QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("quiet"), QStringLiteral("-count_frames"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
         QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_frames"), QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1"), path}));
    return counted.section(QStringLiteral("nb_read_frames="), 1).trimmed().toInt();
}

// Every frame of the file's one video track, read through our reader until it gives no more.
struct FramesRead {
    // Kept with the result so that a test can look at the status and the error after the last
    // frame.
    std::shared_ptr<AssetReader> reader;
    // Null when the file has not exactly one video track or the reading does not start.
    std::shared_ptr<AssetReaderTrackOutput> output;
    // Counts what came out before the reader stopped, whether it stopped at the end or on a
    // failure.
    int frames = 0;
};

FramesRead readVideoFrames(LinuxMediaFactory &factory, const QString &path)
{
    FramesRead read{factory.makeAssetReader(path), nullptr, 0};
    const auto tracks = read.reader->loadVideoTracks();
    if (tracks.size() != 1)
        return read;
    auto output = read.reader->makeBgraTrackOutput(tracks[0]);
    read.reader->add(output);
    if (!read.reader->startReading())
        return read;
    // The loop ends alike at the end of the track and on an error; only the reader's status tells
    // which it was.
    while (output->copyNextSampleBuffer())
        ++read.frames;
    // Stored only now, so a non-null output tells the caller that reading had started.
    read.output = std::move(output);
    return read;
}

// Writes `times` (in 1/30 s units) as real-time frames of `width` × `height` into a new file at
// `path`, as a recording does; false when the writer fails.
bool recordFrames(LinuxMediaFactory &factory, const QString &path, int width, int height, const std::vector<int> &times)
{
    auto writer = factory.makeAssetWriter(path);
    auto input = factory.makeWriterInput(videoSettings(width, height));
    input->setExpectsMediaDataInRealTime(true);
    writer->add(input);
    if (!writer->startWriting())
        return false;
    writer->startSession(MediaTime::zero());
    Progress progress;
    size_t written = 0;
    input->requestMediaDataWhenReady(mainQueue(), [&] {
        // Fills the input only while it is ready and then returns; the callback runs again when
        // there is room.
        while (input->isReadyForMoreMediaData() && written < times.size()) {
            const SampleBuffer drawn = frame(width, height, int(written), fps);
            // The picture is drawn from the running number while its time comes from the list:
            // with times 0, 1, 61 the third frame shows picture 2 at 61/30 s. The number goes up
            // only after the picture has been drawn.
            input->append(*drawn.copyWithTiming({MediaTime(1, fps), MediaTime(times[written++], fps), MediaTime::invalid()}));
        }
        emit progress.advanced();
    });
    if (!waitForSignalUntil(&progress, &Progress::advanced, [&] { return written == times.size(); }, 60'000))
        return false;
    input->markAsFinished();
    // The session ends at the start time of the last frame, so the list must not be empty.
    writer->endSession(MediaTime(times.back(), fps));
    return finishWriting(*writer) && writer->status() == AssetWriter::Status::completed;
}

// The stop's copy: the file at `from` decoded to BGRA and encoded again into `to` offline, at most
// `frameLimit` frames; the reader and the writer are handed back unfinished when the limit cut
// the copy short.
struct Reencoding
{
    // The struct shares ownership of all four objects, so assigning an empty one lets go of the
    // whole copy at once.
    std::shared_ptr<AssetReader> reader;
    std::shared_ptr<AssetReaderTrackOutput> output;
    std::shared_ptr<AssetWriter> writer;
    std::shared_ptr<AssetWriterInput> input;
    int copied = 0;
};

// Feeds decoded frames straight into an encoder. With a limit above the number of frames the copy
// is finished properly; with a lower one it stops halfway, with both ends still open.
Reencoding reencode(LinuxMediaFactory &factory, const QString &from, const QString &to, int width, int height, int frameLimit)
{
    Reencoding copy;
    copy.reader = factory.makeAssetReader(from);
    copy.output = copy.reader->makeBgraTrackOutput(copy.reader->loadVideoTracks().at(0));
    copy.reader->add(copy.output);
    copy.reader->startReading();
    copy.writer = factory.makeAssetWriter(to);
    copy.input = factory.makeWriterInput(videoSettings(width, height));
    copy.writer->add(copy.input);
    copy.writer->startWriting();
    copy.writer->startSession(MediaTime::zero());
    Progress progress;
    bool ended = false;
    MediaTime last = MediaTime::zero();
    copy.input->requestMediaDataWhenReady(mainQueue(), [&] {
        while (!ended && copy.input->isReadyForMoreMediaData()) {
            // Once the limit is reached nothing more is read, and the missing frame ends the loop
            // just as the end of the track does.
            std::optional<SampleBuffer> next = copy.copied < frameLimit ? copy.output->copyNextSampleBuffer() : std::nullopt;
            if (!next) {
                ended = true;
                break;
            }
            // Remembered because the session is to end at the time of the last frame copied.
            last = next->presentationTimeStamp();
            ++copy.copied;
            copy.input->append(*next);
        }
        emit progress.advanced();
    });
    waitForSignalUntil(&progress, &Progress::advanced, [&] { return ended; }, 60'000);
    // Fewer frames than the limit means that the source ran out, so the file is finished. With 10
    // of 90 frames copied this is skipped and the writer stays in its writing state; a source of
    // exactly the limit would be left open too.
    if (copy.copied < frameLimit) {
        copy.input->markAsFinished();
        copy.writer->endSession(last);
        finishWriting(*copy.writer);
    }
    return copy;
}
} // namespace

class MediaFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void recordingThenFinalFileKeepsVideoAndBothTones()
    {
        QTemporaryDir directory;
        LinuxMediaFactory factory;
        const QString temporaryPath = directory.filePath(QStringLiteral("temporary.mp4"));
        const QString finalPath = directory.filePath(QStringLiteral("final.mp4"));
        const VideoSettings settings = videoSettings(640, 360);

        // The recording: 1280x720 BGRA frames, scaled by the encoder, written as they come.
        auto temporary = factory.makeAssetWriter(temporaryPath);
        auto videoInput = factory.makeWriterInput(settings);
        videoInput->setExpectsMediaDataInRealTime(true);
        QVERIFY(temporary->canAdd(videoInput));
        temporary->add(videoInput);
        QVERIFY(temporary->startWriting());
        QCOMPARE(temporary->status(), AssetWriter::Status::writing);
        temporary->startSession(MediaTime::zero());
        Progress progress;
        int recorded = 0;
        videoInput->requestMediaDataWhenReady(mainQueue(), [&] {
            while (videoInput->isReadyForMoreMediaData() && recorded < fps * seconds)
                QVERIFY(videoInput->append(frame(1280, 720, recorded++, fps)));
            emit progress.advanced();
        });
        QVERIFY(waitForSignalUntil(&progress, &Progress::advanced, [&] { return recorded == fps * seconds; }, 60'000));
        videoInput->markAsFinished();
        // An input that is marked as finished must refuse further frames.
        QVERIFY(!videoInput->append(frame(1280, 720, 999, fps)));
        // Frame 149 is the last one, so the session ends at 149/30 s, when it begins to show.
        temporary->endSession(MediaTime(fps * seconds - 1, fps));
        QVERIFY(finishWriting(*temporary));
        QCOMPARE(temporary->status(), AssetWriter::Status::completed);
        // Movie fragments show that the real-time file was written in pieces, which is what keeps
        // it readable after a crash.
        QVERIFY(topLevelBoxes(temporaryPath).contains(QStringLiteral("moof")));

        // Two sources in the mixer: 1 kHz at 48 kHz stereo from 1 s to 2 s, 3 kHz at 44.1 kHz mono from 3 s to 4 s.
        auto mixer = factory.makeOfflineMixer();
        // The mix is 44.1 kHz stereo, rendered at most 4,096 frames at a time; both sources differ
        // from it in rate or channels and must be converted.
        mixer->enableManualRenderingMode(PcmFormat::standard(44'100, 2), 4096);
        auto systemAudio = mixer->attachPlayerNode(PcmFormat::standard(48'000, 2));
        auto microphone = mixer->attachPlayerNode(PcmFormat::standard(44'100, 1));
        // Blocks of 960 frames are 20 ms at 48 kHz, so 50 of them fill the second from 1 s to 2 s
        // exactly.
        for (int64_t s = 48'000; s < 96'000; s += 960)
            systemAudio->scheduleBuffer(tone(48'000, 2, 1000, 960, s), AudioTime::atSampleTime(s, 48'000));
        // A second is no multiple of 1,024 frames: 44 blocks are scheduled, and the last one runs
        // 956 frames, about 22 ms, past 4 s.
        for (int64_t s = 3 * 44'100; s < 4 * 44'100; s += 1024)
            microphone->scheduleBuffer(tone(44'100, 1, 3000, 1024, s), AudioTime::atSampleTime(s, 44'100));
        mixer->prepare();
        mixer->start();
        systemAudio->play();
        microphone->play();

        // The final file: the recording decoded to BGRA and encoded again, with the rendered mix.
        auto reader = factory.makeAssetReader(temporaryPath);
        const auto tracks = reader->loadVideoTracks();
        QCOMPARE(tracks.size(), size_t(1));
        // The frames went in 1,280 wide, so this shows that the writer scaled them to its
        // settings.
        QCOMPARE(tracks[0].width, 640);
        auto output = reader->makeBgraTrackOutput(tracks[0]);
        QVERIFY(reader->canAdd(output));
        reader->add(output);
        QVERIFY(reader->startReading());

        auto final = factory.makeAssetWriter(finalPath);
        auto finalVideo = factory.makeWriterInput(settings);
        auto audioInput = factory.makeWriterInput(AudioSettings());
        final->add(finalVideo);
        QVERIFY(final->canAdd(audioInput));
        final->add(audioInput);
        // One audio track is the limit: a second audio input is turned down before it could be
        // added.
        QVERIFY(!final->canAdd(factory.makeWriterInput(AudioSettings())));
        QVERIFY(final->startWriting());
        final->startSession(MediaTime::zero());

        int framesRead = 0;
        // Invalid until the first frame arrives, which has no earlier one to be compared with.
        MediaTime lastTime = MediaTime::invalid();
        bool videoDone = false;
        bool audioDone = false;
        // This is 230,500 frames, or 5.23 s: more than the video lasts, so the session's end has
        // something to cut off.
        const int64_t target = int64_t(seconds) * 44'100 + 10'000; // past the end, like a 48 kHz source's count
        // One buffer is filled anew for each render, so this relies on a sample's data having been
        // taken over by the time the next block is rendered.
        auto pcm = PcmBuffer::create(mixer->manualRenderingFormat(), mixer->manualRenderingMaximumFrameCount());
        // Both callbacks run on the main queue. Each returns as soon as its input is full, which
        // lets the other one feed its track.
        finalVideo->requestMediaDataWhenReady(mainQueue(), [&] {
            while (finalVideo->isReadyForMoreMediaData()) {
                auto next = output->copyNextSampleBuffer();
                if (!next) {
                    finalVideo->markAsFinished();
                    videoDone = true;
                    emit progress.advanced();
                    return;
                }
                QCOMPARE(next->imageBuffer()->width(), 640);
                // Frames must come out in the order they are shown, even where the encoder stored
                // them in another.
                if (lastTime.isValid())
                    QVERIFY(next->presentationTimeStamp() > lastTime);
                lastTime = next->presentationTimeStamp();
                ++framesRead;
                finalVideo->append(*next);
            }
        });
        audioInput->requestMediaDataWhenReady(mainQueue(), [&] {
            while (audioInput->isReadyForMoreMediaData() && mixer->manualRenderingSampleTime() < target) {
                // Read before rendering, because rendering moves it on; the block has to be
                // stamped with its beginning.
                const int64_t t = mixer->manualRenderingSampleTime();
                // The last block is cut to fit: after 56 blocks of 4,096 frames, 1,124 are left of
                // the 230,500.
                const auto n = uint32_t(std::min<int64_t>(pcm->frameCapacity(), target - t));
                QCOMPARE(mixer->renderOffline(n, *pcm), OfflineMixer::RenderStatus::success);
                std::optional<FormatDescription> format;
                QCOMPARE(FormatDescription::createAudio(pcm->format(), format), MediaStatusCode::noError);
                SampleBuffer buffer;
                QCOMPARE(SampleBuffer::create(*format, pcm->frameLength(), {MediaTime(1, 44'100), MediaTime(t, 44'100), MediaTime::invalid()}, buffer),
                         MediaStatusCode::noError);
                QCOMPARE(buffer.setDataBufferFromAudioBufferList(*pcm), MediaStatusCode::noError);
                QVERIFY(audioInput->append(buffer));
            }
            // Checked after the loop, since the loop also ends when the input is full and the mix
            // is not yet done.
            if (mixer->manualRenderingSampleTime() >= target) {
                audioInput->markAsFinished();
                audioDone = true;
                emit progress.advanced();
            }
        });
        QVERIFY(waitForSignalUntil(&progress, &Progress::advanced, [&] { return videoDone && audioDone; }, 60'000));
        QCOMPARE(framesRead, fps * seconds);
        // Running out of frames could also mean a failure, so the status has to confirm that the
        // track was read to its end.
        QCOMPARE(reader->status(), AssetReader::Status::completed);
        mixer->stop();
        // Ends at 149/30 s, about 4.97 s, and so cuts the audio that was rendered to 5.23 s.
        final->endSession(lastTime);
        QVERIFY(finishWriting(*final));
        QCOMPARE(final->status(), AssetWriter::Status::completed);

        // Index at the front; the session's end bounds the audio rendered past it.
        const QStringList boxes = topLevelBoxes(finalPath);
        QVERIFY2(boxes.indexOf(QStringLiteral("moov")) < boxes.indexOf(QStringLiteral("mdat")), qPrintable(boxes.join(u' ')));
        QVERIFY(!boxes.contains(QStringLiteral("moof")));
        const QString video = probeStream(finalPath, QStringLiteral("v:0"), QStringLiteral("codec_name,width,height,color_primaries,color_transfer,color_space,nb_frames"));
        QVERIFY2(video.contains(QStringLiteral("codec_name=h264")), qPrintable(video));
        QVERIFY2(video.contains(QStringLiteral("width=640\nheight=360")), qPrintable(video));
        QVERIFY2(video.contains(QStringLiteral("color_space=bt709\ncolor_transfer=bt709\ncolor_primaries=bt709")), qPrintable(video));
        QVERIFY2(video.contains(QStringLiteral("nb_frames=150")), qPrintable(video));
        const QString audio = probeStream(finalPath, QStringLiteral("a:0"), QStringLiteral("codec_name,sample_rate,channels,duration"));
        QVERIFY2(audio.contains(QStringLiteral("codec_name=aac\nsample_rate=44100\nchannels=2")), qPrintable(audio));
        const double audioDuration = audio.section(QStringLiteral("duration="), 1).trimmed().toDouble();
        // The upper limit lies below 5.23 s, so the check fails if the surplus audio is kept.
        QVERIFY2(audioDuration > 4.8 && audioDuration < 5.1, qPrintable(audio));
        const double duration = probeDuration(finalPath);
        QVERIFY2(duration > 4.9 && duration < 5.15, qPrintable(QString::number(duration)));

        const std::vector<float> mix = decodeAudio(finalPath, 44'100);
        QVERIFY(mix.size() > size_t(4.8 * 44'100));
        const auto level = [&](double frequency, double from, double to) { return toneLevel(mix, 44'100, frequency, from, to); };
        // The window stays 0.1 s away from either end of the tone, so small shifts from the codec
        // do not matter.
        QVERIFY2(level(1000, 1.1, 1.9) > 0.3, qPrintable(QString::number(level(1000, 1.1, 1.9))));
        QVERIFY(level(3000, 3.1, 3.9) > 0.3);
        // The stretches before, between and after the tones must be silent. The two checks after
        // the loop make sure that each tone is also absent from the other's second.
        for (const auto &[from, to] : {std::pair{0.2, 0.9}, {2.2, 2.8}, {4.2, 4.8}}) {
            QVERIFY(level(1000, from, to) < 0.02);
            QVERIFY(level(3000, from, to) < 0.02);
        }
        QVERIFY(level(3000, 1.1, 1.9) < 0.02);
        QVERIFY(level(1000, 3.1, 3.9) < 0.02);
    }

    void presentationEndIsThatOfTheLastFrameShown_data()
    {
        QTest::addColumn<bool>("realTime");
        QTest::newRow("final file") << false;
        QTest::newRow("fragmented recording") << true;
    }

    // A screen that changes twice a second: the stream sends only those frames, and the
    // encoder's reordering spans a second of them.
    void presentationEndIsThatOfTheLastFrameShown()
    {
        QFETCH(bool, realTime);
        QTemporaryDir directory;
        LinuxMediaFactory factory;
        const QString path = directory.filePath(QStringLiteral("rare.mp4"));
        // One frame every half second: frame 16, the last of the 17, starts at 8 s.
        constexpr int changesPerSecond = 2;
        constexpr int frames = 17;
        auto writer = factory.makeAssetWriter(path);
        auto input = factory.makeWriterInput(videoSettings(320, 180));
        input->setExpectsMediaDataInRealTime(realTime);
        writer->add(input);
        QVERIFY(writer->startWriting());
        writer->startSession(MediaTime::zero());
        Progress progress;
        int written = 0;
        input->requestMediaDataWhenReady(mainQueue(), [&] {
            while (input->isReadyForMoreMediaData() && written < frames)
                QVERIFY(input->append(frame(320, 180, written++, changesPerSecond)));
            emit progress.advanced();
        });
        QVERIFY(waitForSignalUntil(&progress, &Progress::advanced, [&] { return written == frames; }, 60'000));
        input->markAsFinished();
        // 17/2 is 8.5 s, half a second after the last frame starts, so that frame is given a
        // duration of its own.
        writer->endSession(MediaTime(frames, changesPerSecond));
        QVERIFY(finishWriting(*writer));

        auto reader = factory.makeAssetReader(path);
        const auto tracks = reader->loadVideoTracks();
        QCOMPARE(tracks.size(), size_t(1));
        // The last frame is shown from 8 s, to 8.5 s where the file keeps its duration; the frame
        // decoded last is shown a second earlier.
        const MediaTime end = reader->presentationEnd(tracks[0]);
        QVERIFY(end.isValid());
        // Both 8 s and 8.5 s are accepted as the end. Taking the frame decoded last for the last
        // one shown would give about 7 s and fail.
        QVERIFY2(end.seconds() >= 8.0 && end.seconds() <= 8.55, qPrintable(QString::number(end.seconds())));
    }

    void reencodingKeepsEveryFrameAtItsTime()
    {
        // A recording's frames come when the screen changes: runs at 30 fps, a pause, a run at 15.
        std::vector<int> times;
        // The three runs have 40, 40 and 29 frames, 109 in all. The pause from 39 to 61 lasts
        // 22/30 s, about 0.73 s, and must survive both the recording and the copy.
        for (int t = 0; t < 40; ++t)
            times.push_back(t);
        for (int t = 61; t < 101; ++t)
            times.push_back(t);
        for (int t = 102; t < 160; t += 2)
            times.push_back(t);
        QTemporaryDir directory;
        LinuxMediaFactory factory;
        const QString temporary = directory.filePath(QStringLiteral("temporary.mp4"));
        const QString final = directory.filePath(QStringLiteral("final.mp4"));
        QVERIFY(recordFrames(factory, temporary, 640, 360, times));

        // A limit that cannot be reached, so the copy runs to the end and is finished.
        Reencoding copy = reencode(factory, temporary, final, 640, 360, std::numeric_limits<int>::max());
        QCOMPARE(copy.copied, int(times.size()));
        QCOMPARE(copy.reader->status(), AssetReader::Status::completed);
        QCOMPARE(copy.writer->status(), AssetWriter::Status::completed);

        QCOMPARE(decodingErrors(final), QString());
        const std::vector<double> recorded = videoFrameTimes(temporary);
        const std::vector<double> reencoded = videoFrameTimes(final);
        QCOMPARE(recorded.size(), times.size());
        QCOMPARE(reencoded.size(), times.size());
        for (size_t i = 0; i < times.size(); ++i) {
            // A millisecond is far less than the 33 ms between frames, so one moved to a
            // neighbouring slot is caught. The recording is compared with the times given, and the
            // copy with the recording.
            QVERIFY2(std::abs(recorded[i] - times[i] / double(fps)) < 0.001, qPrintable(QString::number(recorded[i])));
            QVERIFY2(std::abs(reencoded[i] - recorded[i]) < 0.001,
                     qPrintable(QStringLiteral("frame %1: %2 s, recorded at %3 s").arg(i).arg(reencoded[i]).arg(recorded[i])));
        }

        // Once the reader and the writer are gone, so are the threads of the copy.
        copy = {};
        QCOMPARE(threadNames(QStringLiteral("corvane-")), QStringList());
    }

    void copyAbandonedHalfwayLeavesNoThread()
    {
        // A stop that ends early lets go of a reader that decodes ahead and an encoder with frames
        // queued: both must stop rather than wait for a caller that is gone.
        std::vector<int> times(90);
        std::iota(times.begin(), times.end(), 0);
        QTemporaryDir directory;
        LinuxMediaFactory factory;
        const QString temporary = directory.filePath(QStringLiteral("temporary.mp4"));
        QVERIFY(recordFrames(factory, temporary, 1280, 720, times));
        // Stops after 10 of 90 frames, which leaves both ends open.
        Reencoding copy = reencode(factory, temporary, directory.filePath(QStringLiteral("final.mp4")), 1280, 720, 10);
        QCOMPARE(copy.copied, 10);
        QCOMPARE(copy.writer->status(), AssetWriter::Status::writing);
        // Worker threads must be there before the release; otherwise finding none afterwards would
        // prove nothing.
        QVERIFY(!threadNames(QStringLiteral("corvane-")).isEmpty());
        copy = {};
        QCOMPARE(threadNames(QStringLiteral("corvane-")), QStringList());
    }

    void conversionToYuv420FollowsTheBt709Formula_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1080p") << 1920 << 1080;
        // Sixteen pixels at a time, then what is left; an odd edge averages the pixels it has.
        QTest::newRow("odd, past a block") << 35 << 7;
        QTest::newRow("narrower than a block") << 9 << 4;
        QTest::newRow("one pixel") << 1 << 1;
    }

    void conversionToYuv420FollowsTheBt709Formula()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        // The rows have 12 spare bytes, so a converter that takes the width for the row length
        // reads the wrong pixels from the second row on.
        PixelBuffer pixels(width, height, width * 4 + 12);
        // A fixed start makes the pseudo-random picture the same in each run. The top byte of the
        // state is used because the low bits of such a generator repeat quickly.
        uint32_t state = 1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width * 4; ++x)
                pixels.row(y)[x] = uint8_t((state = state * 1'664'525 + 1'013'904'223) >> 24);
        // Chroma has half the size, rounded up: 35 × 7 pixels give 18 × 4 samples.
        const int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
        // The luma rows get three spare bytes, so the row length of the output is put to the test
        // as well.
        std::vector<uint8_t> luma(size_t(width + 3) * height), cb(size_t(chromaWidth) * chromaHeight), cr(cb.size());
        convertBgraToYuv420(pixels, {luma.data(), cb.data(), cr.data(), width + 3, chromaWidth, chromaWidth});

        // Limited range: 219 levels of luma from 16, 224 of chroma around 128.
        const auto channels = [&](int x, int y) {
            // Coordinates past the edge fall back to the last pixel. In a picture 35 wide, column
            // 35 reads column 34 again, so the average over four equals that of the pixels which
            // exist.
            const uint8_t *pixel = pixels.row(std::min(y, height - 1)) + 4 * std::min(x, width - 1);
            return std::array<double, 3>{double(pixel[2]), double(pixel[1]), double(pixel[0])};
        };
        // The largest distance from the exact value over all three planes. Rounding alone may cost
        // 0.5, and the limit of 0.52 leaves little room beyond that.
        double worst = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const auto [r, g, b] = channels(x, y);
                // Black gives 16 and white gives 16 + 219 = 235, the two ends of the range.
                const double expected = 16 + 219.0 / 255 * (0.2126 * r + 0.7152 * g + 0.0722 * b);
                worst = std::max(worst, std::abs(expected - luma[size_t(y) * (width + 3) + x]));
            }
        for (int y = 0; y < chromaHeight; ++y)
            for (int x = 0; x < chromaWidth; ++x) {
                double r = 0, g = 0, b = 0;
                // Averages a 2 × 2 block before the colour difference is computed, a quarter from
                // each pixel.
                for (const auto &[dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
                    const auto pixel = channels(2 * x + dx, 2 * y + dy);
                    r += pixel[0] / 4, g += pixel[1] / 4, b += pixel[2] / 4;
                }
                // The divisor is 2 × (1 − 0.0722), which scales the difference to half the range:
                // pure blue gives 128 + 112 = 240. The red one uses 2 × (1 − 0.2126) in the same
                // way.
                const double blueDifference = 128 + 224.0 / 255 * (b - (0.2126 * r + 0.7152 * g + 0.0722 * b)) / 1.8556;
                const double redDifference = 128 + 224.0 / 255 * (r - (0.2126 * r + 0.7152 * g + 0.0722 * b)) / 1.5748;
                worst = std::max({worst, std::abs(blueDifference - cb[size_t(y) * chromaWidth + x]),
                                  std::abs(redDifference - cr[size_t(y) * chromaWidth + x])});
            }
        // Rounded to the nearest level.
        QVERIFY2(worst < 0.52, qPrintable(QString::number(worst)));
    }

    void coloursComeBackAsTheyWereWritten_data()
    {
        QTest::addColumn<bool>("realTime");
        QTest::newRow("recording") << true;
        QTest::newRow("stop's copy") << false;
    }

    void coloursComeBackAsTheyWereWritten()
    {
        // Patches of pure and mixed colours, through the encoder and back through our reader.
        QFETCH(bool, realTime);
        // Eight patches side by side make a picture of 256 × 32 pixels.
        constexpr int patch = 32;
        const std::vector<std::array<uint8_t, 3>> colours{// B, G, R
                                                          {0, 0, 0},     {255, 255, 255}, {0, 0, 255},    {0, 255, 0},
                                                          {255, 0, 0},   {128, 128, 128}, {0, 255, 255},  {96, 140, 220}};
        const int width = patch * int(colours.size()), height = patch;
        auto pixels = std::make_shared<PixelBuffer>(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const auto &colour = colours[size_t(x / patch)];
                std::copy(colour.begin(), colour.end(), pixels->row(y) + 4 * x);
                pixels->row(y)[4 * x + 3] = 255;
            }
        QTemporaryDir directory;
        LinuxMediaFactory factory;
        const QString path = directory.filePath(QStringLiteral("colours.mp4"));
        auto writer = factory.makeAssetWriter(path);
        auto input = factory.makeWriterInput(videoSettings(width, height));
        input->setExpectsMediaDataInRealTime(realTime);
        writer->add(input);
        QVERIFY(writer->startWriting());
        writer->startSession(MediaTime::zero());
        constexpr int frames = 3;
        int written = 0;
        Progress progress;
        input->requestMediaDataWhenReady(mainQueue(), [&] {
            while (input->isReadyForMoreMediaData() && written < frames) {
                // The three frames share one picture and differ only in their times.
                input->append(SampleBuffer::video(pixels, {MediaTime(1, fps), MediaTime(written, fps), MediaTime::invalid()}));
                ++written;
            }
            emit progress.advanced();
        });
        QVERIFY(waitForSignalUntil(&progress, &Progress::advanced, [&] { return written == frames; }, 30'000));
        input->markAsFinished();
        writer->endSession(MediaTime(frames - 1, fps));
        QVERIFY(finishWriting(*writer));
        QCOMPARE(writer->status(), AssetWriter::Status::completed);

        auto reader = factory.makeAssetReader(path);
        auto output = reader->makeBgraTrackOutput(reader->loadVideoTracks().at(0));
        reader->add(output);
        QVERIFY(reader->startReading());
        const std::optional<SampleBuffer> decoded = output->copyNextSampleBuffer();
        QVERIFY(decoded);
        const PixelBuffer &picture = *decoded->imageBuffer();
        for (size_t i = 0; i < colours.size(); ++i) {
            // The middle of the patch, away from the edges where halved chroma and compression mix
            // neighbours: for patch 1 this is column 48.
            const uint8_t *centre = picture.row(height / 2) + 4 * (int(i) * patch + patch / 2);
            // Six levels of difference are allowed, as the picture goes through two colour
            // conversions and a lossy encoder.
            for (int c = 0; c < 3; ++c)
                QVERIFY2(std::abs(centre[c] - colours[i][size_t(c)]) <= 6,
                         qPrintable(QStringLiteral("colour %1, channel %2: %3 for %4").arg(i).arg(c).arg(centre[c]).arg(colours[i][size_t(c)])));
        }
    }

    void displayAtTwiceTheDensityKeepsItsThinLines()
    {
        // 644 × 364 frames recorded at 322 × 182: a one-pixel checkerboard on the left becomes
        // grey, as the eye sees it, rather than black or white; the blue on the right stays blue.
        constexpr int width = 322, height = 182;
        QTemporaryDir directory;
        LinuxMediaFactory factory;
        const QString path = directory.filePath(QStringLiteral("halved.mp4"));
        auto writer = factory.makeAssetWriter(path);
        auto input = factory.makeWriterInput(videoSettings(width, height));
        input->setExpectsMediaDataInRealTime(true);
        writer->add(input);
        QVERIFY(writer->startWriting());
        writer->startSession(MediaTime::zero());
        // Twice the output in both directions, so each output pixel stands for a block of 2 × 2.
        auto pixels = std::make_shared<PixelBuffer>(2 * width, 2 * height);
        for (int y = 0; y < 2 * height; ++y) {
            uint8_t *row = pixels->row(y);
            for (int x = 0; x < 2 * width; ++x) {
                const bool left = x < width;
                // Each 2 × 2 block holds two white and two black pixels, about 128 on average. A
                // scaler that picked one pixel per block would meet the same kind each time and
                // give solid black or white.
                const uint8_t check = (x + y) % 2 ? 255 : 0;
                row[4 * x + 0] = left ? check : 255;
                row[4 * x + 1] = left ? check : 0;
                row[4 * x + 2] = left ? check : 0;
                row[4 * x + 3] = 255;
            }
        }
        // Appended without waiting for a callback, so the input has to take all five in a row.
        for (int i = 0; i < 5; ++i)
            QVERIFY(input->append(SampleBuffer::video(pixels, {MediaTime(1, fps), MediaTime(i, fps), MediaTime::invalid()})));
        input->markAsFinished();
        writer->endSession(MediaTime(4, fps));
        QVERIFY(finishWriting(*writer));
        QCOMPARE(writer->status(), AssetWriter::Status::completed);

        auto reader = factory.makeAssetReader(path);
        const auto tracks = reader->loadVideoTracks();
        QCOMPARE(tracks.at(0).width, width);
        auto output = reader->makeBgraTrackOutput(tracks.at(0));
        reader->add(output);
        QVERIFY(reader->startReading());
        const std::optional<SampleBuffer> decoded = output->copyNextSampleBuffer();
        QVERIFY(decoded);
        const PixelBuffer &picture = *decoded->imageBuffer();
        // Averages one channel over the middle half of the rows and a quarter of the width from
        // the given column, which evens out compression noise.
        const auto mean = [&](int fromX, int channel) {
            double sum = 0;
            int count = 0;
            for (int y = height / 4; y < height * 3 / 4; ++y)
                for (int x = fromX; x < fromX + width / 4; ++x, ++count)
                    sum += picture.row(y)[4 * x + channel];
            return sum / count;
        };
        // Columns 40 to 119 lie well within the checkerboard, whose half ends at column 161 of the
        // output.
        for (int channel = 0; channel < 3; ++channel)
            QVERIFY2(std::abs(mean(width / 8, channel) - 128) < 16, qPrintable(QString::number(mean(width / 8, channel))));
        // Columns 201 to 280 lie within the blue half. Blue has to stay high while green and red
        // stay low, so wrong chroma scaling would show here.
        QVERIFY2(mean(width * 5 / 8, 0) > 220, qPrintable(QString::number(mean(width * 5 / 8, 0))));
        QVERIFY(mean(width * 5 / 8, 1) < 35);
        QVERIFY(mean(width * 5 / 8, 2) < 35);
    }

    void killedRecordingPlaysUpToItsLastFragment()
    {
        QTemporaryDir directory;
        const QString path = directory.filePath(QStringLiteral("killed.mp4"));
        QProcess child;
        // The child is this same program, sent into its recording mode by the first argument.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--write-until-killed"), path});
        // Four seconds written: the fragments are cut as the recording goes, so several are complete.
        QByteArray written;
        QVERIFY(waitForSignalUntil(&child, &QProcess::readyReadStandardOutput, [&] {
            // Output is collected because one read may bring part of it or several lines at once.
            written += child.readAllStandardOutput();
            return written.count('\n') >= 4;
        }, 30'000));
        // On Linux this is SIGKILL, which leaves the child no chance to finish the file.
        child.kill();
        QVERIFY(child.waitForFinished(5000));
        // Shows that the child was killed while recording and did not end by itself, as it does
        // when the writer cannot start.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        const QString counted = QString::fromUtf8(run(QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("quiet"), QStringLiteral("-count_frames"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
             QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_frames,width"), QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1"), path}));
        QVERIFY2(counted.contains(QStringLiteral("width=320")), qPrintable(counted));
        const int frames = counted.section(QStringLiteral("nb_read_frames="), 1).trimmed().toInt();
        // At least 45 frames, 1.5 s of the four or more written: what had not yet been completed
        // as a fragment may be lost.
        QVERIFY2(frames >= fps * 3 / 2, qPrintable(counted));

        // Our own reader gets the same frames out of the cut file.
        LinuxMediaFactory factory;
        const FramesRead read = readVideoFrames(factory, path);
        QVERIFY(read.output);
        // The two decoders must agree, and the reader must take the torn end for a normal end.
        QCOMPARE(read.frames, frames);
        QCOMPARE(read.reader->status(), AssetReader::Status::completed);
    }

    void damagedRecordingIsNotReadAsShorter_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("readToItsEnd");
        QTest::newRow("intact") << QString() << true;
        QTest::newRow("pictures of a middle fragment overwritten") << QStringLiteral("middle mdat") << false;
        QTest::newRow("header of a middle fragment overwritten") << QStringLiteral("middle moof") << false;
        // What a killed recording leaves: the frames before the torn fragment are the recording.
        QTest::newRow("cut inside its last fragment") << QStringLiteral("cut") << true;
    }

    // The stop must not take a damaged recording for a shorter one: what cannot be read fails the
    // reading, and only the file's own end ends it.
    void damagedRecordingIsNotReadAsShorter()
    {
        QFETCH(QString, damage);
        QFETCH(bool, readToItsEnd);
        // 150 consecutive frames, without gaps.
        std::vector<int> times(fps * seconds);
        std::iota(times.begin(), times.end(), 0);
        QTemporaryDir directory;
        LinuxMediaFactory factory;
        const QString path = directory.filePath(QStringLiteral("recording.mp4"));
        QVERIFY(recordFrames(factory, path, 320, 180, times));

        std::vector<Box> fragments;
        for (const Box &box : boxesOf(path))
            if (box.type == QLatin1String("moof") || box.type == QLatin1String("mdat"))
                fragments.push_back(box);
        // Eight fragments or more, so that a middle one has whole ones on both sides.
        QVERIFY2(fragments.size() >= 16, qPrintable(topLevelBoxes(path).join(u' ')));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Fills a box with 0xff from the given position to its end. Starting at 8 leaves size and
        // type intact, so the boxes after it can still be found; starting at 0 destroys these too.
        const auto overwrite = [&](const Box &box, qint64 from) {
            file.seek(box.offset + from);
            file.write(QByteArray(box.size - from, '\xff'));
        };
        // Each fragment is a moof box (where its samples are) followed by an mdat box (the samples).
        const size_t middle = fragments.size() / 4 * 2;
        QCOMPARE(fragments[middle].type, QStringLiteral("moof"));
        int framesBeforeCut = 0;
        if (damage == QLatin1String("middle mdat")) {
            overwrite(fragments[middle + 1], 8);
        } else if (damage == QLatin1String("middle moof")) {
            overwrite(fragments[middle], 0);
        } else if (damage == QLatin1String("cut")) {
            const Box &lastHeader = fragments[fragments.size() - 2];
            const Box &lastPictures = fragments.back();
            QCOMPARE(lastPictures.type, QStringLiteral("mdat"));
            // A copy cut right before the last fragment holds only whole ones; counting its frames
            // independently gives the least that the reader must deliver.
            const QString wholeFragments = directory.filePath(QStringLiteral("whole fragments.mp4"));
            QVERIFY(QFile::copy(path, wholeFragments));
            QVERIFY(QFile::resize(wholeFragments, lastHeader.offset));
            framesBeforeCut = countedFrames(wholeFragments);
            // Cuts through the middle of the last fragment's pictures, while its header still
            // promises all of them.
            QVERIFY(file.resize(lastPictures.offset + lastPictures.size / 2));
        }
        // Closing writes out what QFile still holds, so the reader sees the damage.
        file.close();

        const FramesRead read = readVideoFrames(factory, path);
        QVERIFY(read.output);
        const std::shared_ptr<AssetReader> &reader = read.reader;
        const int decoded = read.frames;
        if (!readToItsEnd) {
            QCOMPARE(reader->status(), AssetReader::Status::failed);
            QVERIFY(reader->error());
            QVERIFY2(decoded < int(times.size()), qPrintable(QString::number(decoded)));
            // After a failure the output stays empty and does not carry on behind the damaged
            // part.
            QVERIFY(!read.output->copyNextSampleBuffer());
            return;
        }
        QCOMPARE(reader->status(), AssetReader::Status::completed);
        if (damage.isEmpty()) {
            QCOMPARE(decoded, int(times.size()));
        } else {
            // Makes sure that the lower bound means something: more than 75 of the 150 frames lie
            // in whole fragments.
            QVERIFY2(framesBeforeCut > fps * seconds / 2, qPrintable(QString::number(framesBeforeCut)));
            // Frames from the torn fragment may be delivered or not, but all 150 cannot be there.
            QVERIFY2(decoded >= framesBeforeCut && decoded < int(times.size()),
                     qPrintable(QStringLiteral("%1 decoded, %2 in the whole fragments").arg(decoded).arg(framesBeforeCut)));
        }
    }

    void realTimeFramesWaitAsPicturesOfTheirOwn()
    {
        // An encoder that falls behind for a moment must not cost frames: a quarter second of 1080p
        // waits for it, converted, while the capture's frames go back to it at once.
        QTemporaryDir directory;
        LinuxMediaFactory factory;
        auto writer = factory.makeAssetWriter(directory.filePath(QStringLiteral("recording.mp4")));
        auto input = factory.makeWriterInput(videoSettings(1920, 1080));
        input->setExpectsMediaDataInRealTime(true);
        writer->add(input);
        QVERIFY(writer->startWriting());
        writer->startSession(MediaTime::zero());
        const SampleBuffer first = frame(1920, 1080, 0, fps);
        const std::shared_ptr<const PixelBuffer> pixels = first.imageBuffer();
        // Integer division gives 7 frames, appended without a return to the event loop.
        constexpr int burst = fps / 4;
        for (int i = 0; i < burst; ++i) {
            // The input must stay ready through the whole burst, though the encoder may not have
            // taken a frame yet.
            QVERIFY2(input->isReadyForMoreMediaData(), qPrintable(QString::number(i)));
            QVERIFY(input->append(i == 0 ? first : frame(1920, 1080, i, fps)));
        }
        // Read right after the burst and before the writer finishes, so the picture must have been
        // converted while it was being appended.
        QCOMPARE(pixels.use_count(), 2); // ours and `first`'s: the input keeps none
        input->markAsFinished();
        writer->endSession(MediaTime(burst - 1, fps));
        QVERIFY(finishWriting(*writer));
        QCOMPARE(writer->status(), AssetWriter::Status::completed);
        const QString counted = QString::fromUtf8(run(QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("quiet"), QStringLiteral("-count_frames"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
             QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_frames"), QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1"),
             writer->outputPath()}));
        // All seven frames have to be in the file: none may be dropped to catch up.
        QVERIFY2(counted.contains(QStringLiteral("nb_read_frames=%1").arg(burst)), qPrintable(counted));
    }

    void audioThatCannotBeReadBackFailsTheFile()
    {
        // The spool keeps its last few kilobytes in memory: a disk that refuses them does so only
        // when the audio is read back at the end. A file-size limit between the video's few bytes
        // and the spool's plays that disk.
        QTemporaryDir directory;
        LinuxMediaFactory factory;
        auto writer = factory.makeAssetWriter(directory.filePath(QStringLiteral("final.mp4")));
        // The tiny picture keeps the video's share of the file below the size limit set later.
        auto video = factory.makeWriterInput(videoSettings(16, 16));
        auto audio = factory.makeWriterInput(AudioSettings());
        writer->add(video);
        writer->add(audio);
        QVERIFY(writer->startWriting());
        writer->startSession(MediaTime::zero());
        QVERIFY(video->append(frame(16, 16, 0, fps)));
        // 26 blocks are 26,624 frames, about 0.6 s of sound. They are all accepted, so the error
        // can only appear when the file is finished.
        for (int64_t s = 0; s < 26'000; s += 1024)
            QVERIFY(audio->append(audioSample(tone(44'100, 2, 1000, 1024, s), s)));
        writer->endSession(MediaTime(1, 1));

        rlimit unlimited{};
        getrlimit(RLIMIT_FSIZE, &unlimited);
        // Only the soft limit is lowered; the hard one stays, so the old value can be set again
        // afterwards.
        rlimit limited = unlimited;
        limited.rlim_cur = 6000;
        // By default this signal ends the process when the limit is passed. When it is ignored,
        // the write fails with an error that the writer can report.
        std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limited);
        const bool finished = finishWriting(*writer);
        // Restored before the checks, because a failed check leaves the function and later tests
        // would then run under the limit.
        setrlimit(RLIMIT_FSIZE, &unlimited);

        // Finishing is reported even though the file failed, so callers have to look at the status
        // for the outcome.
        QVERIFY(finished);
        QCOMPARE(writer->status(), AssetWriter::Status::failed);
        // The message has to name the spooled audio, which rules out a failure for some other
        // reason.
        QVERIFY2(writer->error().value_or(QString()).contains(QStringLiteral("spooled audio")), qPrintable(writer->error().value_or(QString())));
    }

    void writerFailuresAreReported()
    {
        LinuxMediaFactory factory;
        // A path that cannot be used is reported by an exception when the object is made, while a
        // failure to start comes back as false with the error kept in the writer.
        QVERIFY_THROWS_EXCEPTION(std::exception, factory.makeAssetWriter(QStringLiteral("/nonexistent-dir/out.mp4")));
        QVERIFY_THROWS_EXCEPTION(std::exception, factory.makeAssetReader(QStringLiteral("/nonexistent-dir/in.mp4")));

        QTemporaryDir directory;
        auto writer = factory.makeAssetWriter(directory.filePath(QStringLiteral("empty.mp4")));
        // A writer without any input has nothing to write, so it refuses to start and counts as
        // failed.
        QVERIFY(!writer->startWriting());
        QCOMPARE(writer->status(), AssetWriter::Status::failed);
        QVERIFY(writer->error());

        // Appending before writing starts is refused.
        auto input = factory.makeWriterInput(videoSettings(64, 64));
        QVERIFY(!input->isReadyForMoreMediaData());
        QVERIFY(!input->append(frame(64, 64, 0, fps)));
    }
};

int main(int argc, char **argv)
{
    // Created before the choice of mode, since both the child's recording and the tests need an
    // event loop.
    QCoreApplication application(argc, argv);
    // Handled before QTest sees the arguments, as it would not know this option. Three arguments
    // are the program, the option and the path of the file to write.
    if (argc == 3 && qstrcmp(argv[1], "--write-until-killed") == 0)
        return writeUntilKilled(QString::fromLocal8Bit(argv[2]));
    MediaFilesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mediafiles.moc"
