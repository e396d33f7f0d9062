/*
 * Feeds hand-made video frames and audio buffers into a CaptureStreamOutput and checks what
 * reaches a fake writer input and a fake player node. Tests build their own OutputFixture and call
 * the stream callback directly through deliver(), reading the results right after it returns. The
 * first complete frame sets the time origin and later frames and audio are placed relative to it,
 * so the order of deliveries matters. Drops and refusals are checked through counters and through
 * report texts that must match exactly.
 */
#include "CaptureFakes.h"

#include "capture/CaptureStreamOutput.h"
#include "platform/mediafiles/fake/FakeAssetWriterInput.h"
#include "platform/audio/fake/FakePlayerNode.h"

#include <QCoro/QCoroTask>
#include <QTest>

namespace {

const QString dropped10 = QStringLiteral("stream(_:didOutputSampleBuffer:of:) dropped more than 10 consecutive frames");
const QString dropped100 = QStringLiteral("stream(_:didOutputSampleBuffer:of:) dropped more than 100 frames");

// A timescale of 1'000'000'000 gives nanosecond steps, so the difference between 12.5 s and 10 s
// compares equal to seconds(2.5).
MediaTime seconds(double value)
{
    return MediaTime::fromSeconds(value, 1'000'000'000);
}

SampleBuffer frameAt(const MediaTime &time, SampleBuffer::FrameStatus status = SampleBuffer::FrameStatus::complete)
{
    SampleBuffer frame = SampleBuffer::video(std::make_shared<PixelBuffer>(4, 4), {MediaTime(1, 30), time, MediaTime::invalid()});
    // The status travels as an int in an attachment map. A sample without such a map is ignored,
    // so a helper that left it out would produce frames that never reach the writer input.
    frame.setSampleAttachments({QVariantMap{{SampleBuffer::frameStatusKey, int(status)}}});
    return frame;
}

SampleBuffer audioAt(const MediaTime &time, double rate = 48'000, uint32_t frames = 480)
{
    // The default 480 frames at 48'000 Hz last 10 ms, so such a buffer ends 480 samples after its
    // start.
    auto pcm = std::make_shared<PcmBuffer>(*PcmBuffer::create(PcmFormat::standard(rate, 2), frames));
    pcm->setFrameLength(frames);
    SampleBuffer audio = SampleBuffer::audio(pcm, {MediaTime(1, int32_t(rate)), time, MediaTime::invalid()});
    audio.setSampleAttachments({QVariantMap{{SampleBuffer::frameStatusKey, int(SampleBuffer::FrameStatus::complete)}}});
    return audio;
}

// A stream output over fake inputs, with a started fake stream for its clock.
struct OutputFixture
{
    // The clock settings go in before the stream is created and started. An origin of
    // 5'000'000'000 ns puts the zero of the stream clock at host time 5 s, so a sample stamped 10
    // s belongs to host time 15 s.
    explicit OutputFixture(bool providesClock = true)
    {
        fakes.streams.providesClock = providesClock;
        fakes.streams.clockOrigin = 5'000'000'000;
        stream = fakes.streams.createStream(ContentFilter::desktopIndependentWindow(testWindow(1)), StreamConfiguration(), nullptr);
        awaitTask(stream->startCapture());
    }

    void deliver(const SampleBuffer &sample, StreamOutputType type) { output.stream(*stream, sample, type); }
    int reportCount(const QString &text) const { return int(fakes.reports().count(text)); }

    CaptureFakes fakes;
    std::shared_ptr<FakeAssetWriterInput> videoInput = std::make_shared<FakeAssetWriterInput>(VideoSettings());
    std::shared_ptr<FakePlayerNode> node = std::make_shared<FakePlayerNode>(PcmFormat::standard(48'000, 2));
    // The output is given this same flag, so a test can flip it between two deliveries.
    std::shared_ptr<std::atomic<bool>> ignore = std::make_shared<std::atomic<bool>>(false);
    // Built from the three members above, which therefore have to be declared before it.
    CaptureStreamOutput output{videoInput, node, ignore};
    std::unique_ptr<CaptureStream> stream;
};

} // namespace

class CaptureStreamOutputTest : public QObject
{
    Q_OBJECT

private slots:
    void placesFramesAndAudioOnOneTimeline();
    void ignoresIncompleteFramesAndSamplesWithoutAttachments();
    void countsDroppedFramesAndReportsPastTheLimits();
    void dropsEverythingOnceTheStreamStopped();
    void firstFrameWithoutClockLeavesNoDate();
};

void CaptureStreamOutputTest::placesFramesAndAudioOnOneTimeline()
{
    OutputFixture f;
    // No frame has set the origin yet, so this audio has no place on the timeline and is
    // discarded.
    f.deliver(audioAt(seconds(9.5)), StreamOutputType::audio);
    QVERIFY(f.node->scheduled().empty());

    f.deliver(frameAt(seconds(10)), StreamOutputType::screen);
    f.deliver(frameAt(seconds(12.5)), StreamOutputType::screen);
    f.deliver(audioAt(seconds(11.5)), StreamOutputType::audio);

    const auto frames = f.videoInput->appended();
    QCOMPARE(frames.size(), size_t(2));
    // Written times count from the first frame: 10 s becomes zero and 12.5 s becomes 2.5 s.
    QCOMPARE(frames[0].presentationTime, MediaTime::zero());
    QCOMPARE(frames[1].presentationTime, seconds(2.5));
    QCOMPARE(f.output.firstSampleCMTime(), seconds(10));

    const auto scheduled = f.node->scheduled();
    QCOMPARE(scheduled.size(), size_t(1));
    // 11.5 s lies 1.5 s after the origin, and 1.5 * 48'000 gives sample 72'000. The 480 frames of
    // the buffer then end at 72'480.
    QCOMPARE(scheduled[0].when, AudioTime::atSampleTime(72'000, 48'000));
    QCOMPARE(f.output.lastAudioSampleTime(), int64_t(72'480));
    // This follows the order of delivery, not the highest time: the audio at 1.5 s came after the
    // frame at 2.5 s.
    QCOMPARE(f.output.lastSampleCMTime(), seconds(1.5));

    // The date of the first frame: the stream clock started at host time 5 s. Wall and host
    // clocks are read at slightly different moments on each conversion.
    QVERIFY(f.output.firstSampleDate());
    QVERIFY(std::abs(f.output.firstSampleDate()->msecsTo(MediaClock::dateOfHostTime(seconds(15)))) < 50);
}

void CaptureStreamOutputTest::ignoresIncompleteFramesAndSamplesWithoutAttachments()
{
    OutputFixture f;
    f.deliver(frameAt(seconds(1), SampleBuffer::FrameStatus::idle), StreamOutputType::screen);
    // Valid pixels and timing, but no attachments and so no status to read.
    SampleBuffer bare = SampleBuffer::video(std::make_shared<PixelBuffer>(4, 4), {MediaTime(1, 30), seconds(1.1), MediaTime::invalid()});
    f.deliver(bare, StreamOutputType::screen);
    f.deliver(SampleBuffer(), StreamOutputType::screen);
    QVERIFY(f.videoInput->appended().empty());
    // None of the three samples may claim the origin; if one did, the complete frame at 2 s would
    // no longer start the timeline.
    QCOMPARE(f.output.firstSampleCMTime(), MediaTime::zero());

    f.deliver(frameAt(seconds(2)), StreamOutputType::screen);
    QCOMPARE(f.output.firstSampleCMTime(), seconds(2));
    QVERIFY(f.fakes.reports().isEmpty());
}

void CaptureStreamOutputTest::countsDroppedFramesAndReportsPastTheLimits()
{
    OutputFixture f;
    f.deliver(frameAt(seconds(1)), StreamOutputType::screen);
    f.videoInput->setReadyForMoreMediaData(false);
    // Ten drops reach the limit without passing it, so there is no report yet.
    for (int i = 0; i < 10; ++i)
        f.deliver(frameAt(seconds(1.1 + i * 0.01)), StreamOutputType::screen);
    QCOMPARE(f.reportCount(dropped10), 0);
    // Incomplete frames count as dropped while the input is not ready.
    f.deliver(frameAt(seconds(1.3), SampleBuffer::FrameStatus::idle), StreamOutputType::screen);
    f.deliver(frameAt(seconds(1.31)), StreamOutputType::screen);
    // Drops 11 and 12 add one report each: reporting goes on past the limit and is not limited to
    // the first time.
    QCOMPARE(f.reportCount(dropped10), 2);
    QCOMPARE(f.output.consecutiveDroppedFrameCount(), 12);

    // A ready input restarts the run, even for a frame that is then ignored as incomplete.
    f.videoInput->setReadyForMoreMediaData(true);
    f.deliver(frameAt(seconds(1.4), SampleBuffer::FrameStatus::idle), StreamOutputType::screen);
    QCOMPARE(f.output.consecutiveDroppedFrameCount(), 0);
    QCOMPARE(f.output.droppedFrameCount(), 12);

    f.videoInput->setReadyForMoreMediaData(false);
    // A frame is accepted before each group of five drops, so no run grows past 5 while the total
    // climbs from 12 to 102. Drops 101 and 102 pass the limit of 100 and give two reports; the
    // count for consecutive drops stays at the 2 from before.
    for (int i = 0; i < 90; ++i) {
        if (i % 5 == 0) {
            f.videoInput->setReadyForMoreMediaData(true);
            f.deliver(frameAt(seconds(2 + i * 0.01)), StreamOutputType::screen);
            f.videoInput->setReadyForMoreMediaData(false);
        }
        f.deliver(frameAt(seconds(2.005 + i * 0.01)), StreamOutputType::screen);
    }
    QCOMPARE(f.output.droppedFrameCount(), 102);
    QCOMPARE(f.reportCount(dropped100), 2);
    QCOMPARE(f.reportCount(dropped10), 2);
    QVERIFY(f.fakes.alertPresenter.presentedAlerts().isEmpty());
}

void CaptureStreamOutputTest::dropsEverythingOnceTheStreamStopped()
{
    OutputFixture f;
    f.deliver(frameAt(seconds(1)), StreamOutputType::screen);
    // From here both sample types are refused. The one frame and the one audio buffer account for
    // the two reports expected below.
    f.ignore->store(true);
    f.deliver(frameAt(seconds(2)), StreamOutputType::screen);
    f.deliver(audioAt(seconds(2)), StreamOutputType::audio);
    QCOMPARE(f.videoInput->appended().size(), size_t(1));
    QVERIFY(f.node->scheduled().empty());
    QCOMPARE(f.reportCount(QStringLiteral("stream(_:didOutputSampleBuffer:of:) stream() called after stream was already stopped; ignoring")),
             2);
}

void CaptureStreamOutputTest::firstFrameWithoutClockLeavesNoDate()
{
    OutputFixture f(false);
    f.deliver(frameAt(seconds(3)), StreamOutputType::screen);
    QVERIFY(f.fakes.reported(QStringLiteral("stream(_:didOutputSampleBuffer:of:) expected stream to have synchronizationClock")));
    // Without a clock the time of the frame cannot be turned into a date, so the frame is reported
    // and not written.
    QVERIFY(f.videoInput->appended().empty());
    QVERIFY(!f.output.firstSampleDate());

    // The origin stays, so what follows is written.
    f.deliver(frameAt(seconds(4)), StreamOutputType::screen);
    QCOMPARE(f.videoInput->appended().size(), size_t(1));
    // 4 s less the origin of 3 s, which came from the frame that was not written.
    QCOMPARE(f.videoInput->appended()[0].presentationTime, seconds(1));
}

// Runs the tests under a QCoreApplication, without a GUI platform. The moc include after it is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(CaptureStreamOutputTest)
#include "tst_capturestreamoutput.moc"
