/*
 * Drives CaptureEngine over fake streams, writers, readers, mixers and microphones, and checks the
 * states, reports and alerts that come out. A test usually makes an engine with EngineFixture,
 * starts it, pushes frames and audio with chosen times, stops it and compares the stages that
 * RecordingDelegate gathered. Failures are set up through hooks on the fakes, and a hook has to be
 * in place before the object it changes is created: the temporary writer comes with make(), the
 * reader and the final writer only with the stop. Samples are handled on the engine's queue, so
 * the helpers wait for signals rather than look at once.
 */
#include "CaptureFakes.h"

#include "capture/CaptureEngine.h"
#include "capture/RecordingError.h"
#include "capture/SampleBufferConversions.h"
#include "capture/SampleBufferError.h"
#include "platform/media/RecordingScratchFolder.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <thread>

using Stage = CaptureEngineState::Case;

namespace {

// Uses a scale of one nanosecond, the unit in which the fixture also counts host time.
MediaTime seconds(double value)
{
    return MediaTime::fromSeconds(value, 1'000'000'000);
}

// The size is in points and `scale` gives the pixels per point, so 1512×982 at 2 stands for
// 3024×1964 pixels.
ContentFilter displayFilter(double width, double height, double scale)
{
    return ContentFilter::displayExcluding(testDisplay(1, QRectF(0, 0, width, height), scale), {}, {});
}

// The stages of a stop, in the order they are reported, without the state that ends it. Tests
// compare the whole list or its beginning: the first six end with settingUpComposition, the first
// seven with writingToComposition. A stage added or moved here changes what those cuts mean.
const QList<Stage> allStopStages = {Stage::stoppingAudioCapture,   Stage::stoppingStreamCapture,   Stage::markingVideoAsFinished,
                                    Stage::finishingWritingVideo,  Stage::waitingForVideoToWrite,  Stage::settingUpComposition,
                                    Stage::writingToComposition,   Stage::finishingWritingComposition,
                                    Stage::waitingForCompositionToWrite};

} // namespace

// Records what the engine reports.
class RecordingDelegate : public QObject, public CaptureEngineDelegate
{
    Q_OBJECT

public:
    void captureEngineDidChangeState(CaptureEngine &, const CaptureEngineState &state) override
    {
        // Stored before the signal goes out, because waiting tests look through the list when the
        // signal arrives.
        states.append(state);
        emit stateReported();
    }

    // Leaves out what a state carries, such as the finished recording, so that a whole run can be
    // compared as a plain list of cases.
    QList<Stage> stages() const
    {
        QList<Stage> cases;
        for (const CaptureEngineState &state : states)
            cases.append(state.value());
        return cases;
    }

    QList<CaptureEngineState> states;

signals:
    void stateReported();
};

// An engine made over the fakes, with helpers to feed it.
struct EngineFixture
{
    // Zero on the stream's clock is host time 1,000,000,000 ns. Microphone buffers carry host
    // times, so deliverMicrophone() adds the same origin.
    EngineFixture() { fakes.streams.clockOrigin = 1'000'000'000; }

    // Creates the engine and attaches the delegate afterwards, so only states reported after
    // creation are gathered. When creation fails the exception passes through to the test and
    // `engine` stays empty. The default size is below the encoding limit and is not scaled.
    std::shared_ptr<CaptureEngine> make(const ContentFilter &filter = displayFilter(1280, 720, 1))
    {
        url = QUrl::fromLocalFile(fakes.home.filePath(QStringLiteral("final.mp4")));
        engine = awaitTask(CaptureEngine::create(url, filter));
        engine->setDelegate(&delegate);
        return engine;
    }
    void start() { awaitTask(engine->start()); }
    void stop() { awaitTask(engine->stop()); }
    // The stop, given five seconds to end; false when it hangs.
    bool stopEnds()
    {
        QEventLoop loop;
        bool done = false;
        // The lambda captures nothing and takes all it needs as parameters, which the coroutine
        // keeps in its own frame. The engine is passed by value, so it stays alive until the stop
        // has ended.
        auto run = [](std::shared_ptr<CaptureEngine> engine, bool &done, QEventLoop &loop) -> QCoro::Task<void> {
            co_await engine->stop();
            done = true;
            loop.quit();
        };
        QCoro::Task<void> stopping = run(engine, done, loop);
        // A stop that ended without suspending has already called quit(), which does nothing to a
        // loop that is not running yet. Without this test the loop would then sit out the full
        // five seconds.
        if (!done) {
            QTimer::singleShot(5000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return done;
    }
    // Searches every stage reported so far and not just the latest, so a stage that the engine has
    // already left still counts.
    bool waitForStage(Stage stage)
    {
        return waitForSignalUntil(&delegate, &RecordingDelegate::stateReported, [&] { return delegate.stages().contains(stage); });
    }
    // An alert is shown on a later turn of the GUI thread than the report that asked for it.
    int alertsShownAfterTheReports()
    {
        runPostedWork();
        return int(fakes.alertPresenter.presentedAlerts().size());
    }
    // Satisfied by the first scheduled buffer. To know that later buffers were handled too, a test
    // pushes a frame behind them.
    bool waitForScheduledMicrophone()
    {
        return waitForSignalUntil(&micNode(), &FakePlayerNode::bufferScheduled, [&] { return !micNode().scheduled().empty(); });
    }
    // Stands in for the temporary file, which the fake writer does not write.
    void createTemporaryFile()
    {
        // Needs an engine, which chooses the path. Tests that ask whether a stop keeps or removes
        // the recording call this first, since otherwise there is no file to find. A failing check
        // leaves only this helper, and the test goes on.
        QFile file(engine->temporaryFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("recorded");
    }
    bool temporaryFileExists() const { return QFile::exists(engine->temporaryFilePath()); }
    // Frames that the temporary file reads back with, a second apart from zero.
    void readBackFrames(int count)
    {
        // The hook sees every reader that is created, so it picks the one on the temporary file by
        // its path and leaves a reader of the final file as it is. The path is looked up when the
        // reader appears, which is why this may be called before make(). A count of 3 gives frames
        // at 0, 1 and 2 s.
        fakes.media.prepareReader = [count, this](FakeAssetReader &reader) {
            if (reader.path() != temporaryWriter().outputPath())
                return;
            std::vector<SampleBuffer> frames;
            for (int index = 0; index < count; ++index) {
                auto pixels = std::make_shared<PixelBuffer>(4, 4);
                frames.push_back(SampleBuffer::video(pixels, {seconds(1), seconds(index), MediaTime::invalid()}));
            }
            reader.setFrames(std::move(frames));
        };
    }

    // These accessors rely on the order of creation and work only after make(). Writer 0 is the
    // temporary one and writer 1, made during the stop, the final one. Input 0 takes video and
    // input 1 audio; mixer node 0 plays system audio and node 1 the microphone.
    FakeCaptureStream &stream() const { return *fakes.streams.lastStream(); }
    FakeAssetWriter &temporaryWriter() const { return *fakes.media.writers.at(0); }
    FakeAssetWriterInput &videoInput() const { return *fakes.media.writerInputs.at(0); }
    FakeAssetWriterInput &audioInput() const { return *fakes.media.writerInputs.at(1); }
    FakeOfflineMixer &mixer() const { return *fakes.media.mixers.at(0); }
    FakeAudioInput &microphone() const { return *fakes.media.audioInputs.at(0); }
    FakePlayerNode &micNode() const { return *mixer().nodes().at(1); }

    // A complete frame at `time` on the stream clock, waited for until the queue handled it.
    void pushFrame(const MediaTime &time)
    {
        // Counted before the push, because the queue may append the frame before the wait begins.
        // A frame that the writer does not get makes the wait fail.
        const size_t before = videoInput().appended().size();
        stream().pushFrame(time);
        QVERIFY(waitForSignalUntil(&videoInput(), &FakeAssetWriterInput::sampleAppended,
                                   [&] { return videoInput().appended().size() > before; }));
    }
    void pushSystemAudio(const MediaTime &time, uint32_t frames)
    {
        // Makes 48 kHz stereo audio in which each sample lasts 1/48,000 s. Unlike pushFrame() this
        // does not wait, so a test that needs the audio handled pushes a frame after it.
        auto pcm = std::make_shared<PcmBuffer>(*PcmBuffer::create(PcmFormat::standard(48'000, 2), frames));
        pcm->setFrameLength(frames);
        SampleBuffer audio = SampleBuffer::audio(pcm, {MediaTime(1, 48'000), time, MediaTime::invalid()});
        audio.setSampleAttachments({QVariantMap{{SampleBuffer::frameStatusKey, 0}}});
        stream().push(audio, StreamOutputType::audio);
    }
    // A microphone buffer whose first frame was recorded at `streamTime` on the stream's clock.
    void deliverMicrophone(const MediaTime &streamTime, uint32_t frames = 1'024)
    {
        PcmBuffer buffer = *PcmBuffer::create(microphone().inputFormat(), frames);
        buffer.setFrameLength(frames);
        // Turns stream time into host time: 1.95 s becomes 1,000,000,000 + 1,950,000,000 =
        // 2,950,000,000 ns.
        const int64_t host = fakes.streams.clockOrigin + (streamTime.convertScale(1'000'000'000)).value();
        microphone().deliver(buffer, AudioTime::atHostTime(uint64_t(host)));
    }

    // The order matters on destruction. The engine is declared last and released first, while the
    // delegate and the fakes it works with still exist.
    CaptureFakes fakes;
    RecordingDelegate delegate;
    QUrl url;
    std::shared_ptr<CaptureEngine> engine;
};

// Tests that need an engine build their own EngineFixture, so states, reports and hooks do not
// carry over from one test or data row to the next.
class CaptureEngineTest : public QObject
{
    Q_OBJECT

private slots:
    void scalesToTheEncodedSize_data();
    void scalesToTheEncodedSize();
    void setsUpStreamWritersAndMixer();
    void initializationFailuresReachTheCaller_data();
    void initializationFailuresReachTheCaller();
    void startsEverythingWhenAudioIsAuthorized();
    void startWithoutMicrophoneAccessStartsNothing();
    void startWaitsForAnUndecidedMicrophone();
    void schedulesMicrophoneBuffersFromTheOrigin();
    void stopReportsEveryStageOnceInOrder();
    void streamStoppingByItselfStopsOnce();
    void compositionFailuresEndTheStop_data();
    void compositionFailuresEndTheStop();
    void renderFailuresEndTheStop_data();
    void renderFailuresEndTheStop();
    void renderRetriesWhenItCannotRenderNow();
    void failedTemporaryFileStillComposes();
    void stopWithoutFramesHasNoCompletion();
    void finalWriterFailingDuringTheCopyEndsTheStop();
    void temporaryFileStaysUnlessReadToItsEnd();
    void finalFileIsCheckedBeforeItIsReported_data();
    void finalFileIsCheckedBeforeItIsReported();
    void failingAudioQueueEndsTheRecordingAndKeepsIt_data();
    void failingAudioQueueEndsTheRecordingAndKeepsIt();
    void destroyingWithQueuedSamplesIsSafe();
    void setUpAndStartRunOffTheGuiThread();
    void audioSourceDyingIsReportedAndRecordingGoesOn_data();
    void audioSourceDyingIsReportedAndRecordingGoesOn();
    void unconvertibleAudioIsReported();
};

// The expected sizes keep the aspect ratio within 1920×1080 and drop fractions. For 2560×1600 the
// height is the tighter limit: 1080/1600 = 0.675, and 2560 × 0.675 = 1728. The retina row has
// 3024×1964 pixels and a width of 1662.89, which becomes 1662. In the last row 1000.7 points would
// fit, but their 2001.4 pixels do not; the odd height of 959 shows that sizes are not made even.
void CaptureEngineTest::scalesToTheEncodedSize_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSize>("encoded");
    QTest::newRow("exactly the maximum") << 1920.0 << 1080.0 << 1.0 << QSize(1920, 1080);
    QTest::newRow("4K") << 3840.0 << 2160.0 << 1.0 << QSize(1920, 1080);
    QTest::newRow("16:10") << 2560.0 << 1600.0 << 1.0 << QSize(1728, 1080);
    QTest::newRow("retina points") << 1512.0 << 982.0 << 2.0 << QSize(1662, 1080);
    QTest::newRow("square") << 2000.0 << 2000.0 << 1.0 << QSize(1080, 1080);
    QTest::newRow("small stays") << 800.0 << 600.0 << 1.0 << QSize(800, 600);
    QTest::newRow("fractional points scale up before the test") << 1000.7 << 500.0 << 2.0 << QSize(1920, 959);
}

void CaptureEngineTest::scalesToTheEncodedSize()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(double, scale);
    QFETCH(QSize, encoded);
    QCOMPARE(CaptureEngine::scaledVideoSize(displayFilter(width, height, scale), 1920, 1080), encoded);
}

void CaptureEngineTest::setsUpStreamWritersAndMixer()
{
    EngineFixture f;
    // Fractional points show where the rounding happens. The stream gets 1000 × 2 = 2000 pixels,
    // with the fraction dropped before scaling; dropping it afterwards would give 2001.
    f.make(displayFilter(1000.7, 491.2, 2));

    const StreamConfiguration &configuration = f.stream().configuration();
    QCOMPARE(configuration.width, 2000);
    QCOMPARE(configuration.height, 982);
    QVERIFY(configuration.capturesAudio);
    QCOMPARE(configuration.queueDepth, 6);
    QCOMPARE(configuration.pixelFormat, StreamConfiguration::pixelFormatBGRA);
    QCOMPARE(configuration.minimumFrameInterval, MediaTime(1, 30));
    QCOMPARE(f.stream().outputCount(StreamOutputType::screen), 1);
    QCOMPARE(f.stream().outputCount(StreamOutputType::audio), 1);

    QVERIFY(f.temporaryWriter().outputPath().startsWith(recordingScratchFolder() + u'/'));
    QVERIFY(f.temporaryWriter().outputPath().endsWith(QStringLiteral(".mp4")));
    QCOMPARE(f.temporaryWriter().status(), AssetWriter::Status::writing);
    // Creation gets the writer as far as writing, but its session begins only with start().
    QVERIFY(!f.temporaryWriter().sessionStart());
    // The temporary file takes video alone. The audio input exists already but is added to the
    // final writer, which ends up with two inputs.
    QCOMPARE(f.temporaryWriter().inputs().size(), size_t(1));

    const auto video = std::get<VideoSettings>(f.videoInput().outputSettings());
    QCOMPARE(QSize(video.width, video.height), QSize(1920, 942));
    QCOMPARE(video.colorProperties, (VideoColorProperties{VideoColor::itur709, VideoColor::itur709, VideoColor::itur709}));
    // Video arrives live from the stream, while the audio is rendered offline during the stop, so
    // only the video input is set for real time.
    QVERIFY(f.videoInput().expectsMediaDataInRealTime());
    QVERIFY(!f.audioInput().expectsMediaDataInRealTime());

    QCOMPARE(f.mixer().manualRenderingFormat(), PcmFormat::standard(44'100, 2));
    QCOMPARE(f.mixer().manualRenderingMaximumFrameCount(), uint32_t(4'096));
    QCOMPARE(f.mixer().nodes().size(), size_t(2));
    // Each source plays in its own format, 48 kHz for system audio and the device's format for the
    // microphone, and the mixer brings both to 44.1 kHz stereo.
    QCOMPARE(f.mixer().nodes()[0]->connectionFormat(), PcmFormat::standard(48'000, 2));
    QCOMPARE(f.micNode().connectionFormat(), f.microphone().inputFormat());
    QCOMPARE(f.microphone().tapBufferSize(), uint32_t(1'024));
    // Microphone and mixer are made ready at creation but do not run before start(). The final
    // path stays untouched as well, so an engine that is never started leaves no file there.
    QVERIFY(f.microphone().isPrepared());
    QVERIFY(f.mixer().isPrepared());
    QVERIFY(!f.microphone().isRunning());
    QVERIFY(!QFile::exists(f.url.toLocalFile()));
}

void CaptureEngineTest::initializationFailuresReachTheCaller_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("text");
    QTest::newRow("temporary writer") << 0 << QStringLiteral("disk full");
    QTest::newRow("start writing with error") << 1 << QStringLiteral("encoder missing");
    QTest::newRow("start writing without error") << 2 << QStringLiteral("Couldn't start writing to AVAssetWriter");
    QTest::newRow("video input refused") << 3 << QStringLiteral("Can't add video input to asset writer");
    QTest::newRow("stream") << 4 << QStringLiteral("no such window");
    QTest::newRow("manual rendering") << 5 << QStringLiteral("bad format");
}

void CaptureEngineTest::initializationFailuresReachTheCaller()
{
    QFETCH(int, failure);
    QFETCH(QString, text);
    EngineFixture f;
    // Every failure is set up before make(), because the writer, its input, the stream and the
    // mixer are all created and prepared in there.
    switch (failure) {
    case 0:
        f.fakes.media.failWriterCreation(text);
        break;
    case 1:
        f.fakes.media.prepareWriter = [text](FakeAssetWriter &writer) { writer.failAt(FakeAssetWriter::Step::startWriting, text); };
        break;
    case 2:
        f.fakes.media.prepareWriter = [](FakeAssetWriter &writer) { writer.failAt(FakeAssetWriter::Step::startWriting, std::nullopt); };
        break;
    case 3:
        f.fakes.media.prepareWriter = [](FakeAssetWriter &writer) { writer.failAt(FakeAssetWriter::Step::addInput, std::nullopt); };
        break;
    case 4:
        f.fakes.streams.createFailure = text;
        break;
    case 5:
        f.fakes.media.prepareMixer = [text](FakeOfflineMixer &mixer) { mixer.failManualRenderingMode(text); };
        break;
    }
    try {
        f.make();
        QFAIL("no error thrown");
    } catch (const DescribedError &error) {
        QCOMPARE(error.description(), text);
        // Where a fake fails without giving an error, the engine has to raise its own
        // RecordingError, as in cases 2 and 3. In the other cases the fake's own error reaches the
        // caller with its text unchanged.
        QCOMPARE(dynamic_cast<const RecordingError *>(&error) != nullptr, failure == 2 || failure == 3);
    }
}

void CaptureEngineTest::startsEverythingWhenAudioIsAuthorized()
{
    EngineFixture f;
    f.make();
    f.start();
    // The session starts at zero whatever the stream's clock says, because samples are written
    // relative to the first frame.
    QCOMPARE(f.temporaryWriter().sessionStart(), MediaTime::zero());
    QVERIFY(f.microphone().isRunning());
    QVERIFY(f.stream().isCapturing());
    QVERIFY(f.mixer().isRunning());
    QVERIFY(f.mixer().nodes()[0]->isPlaying());
    QVERIFY(f.micNode().isPlaying());
    QCOMPARE(f.delegate.stages(), QList<Stage>{Stage::recording});
}

void CaptureEngineTest::startWithoutMicrophoneAccessStartsNothing()
{
    EngineFixture f;
    f.fakes.authorization.setStatus(CaptureDeviceAuthorization::Status::denied);
    f.make();
    // A refused microphone does not make start() throw. It returns normally, leaves a report
    // without an alert and sends no state, so a caller can't tell from the task alone that nothing
    // is recording.
    f.start();
    QVERIFY(f.fakes.reported(QStringLiteral("start() did not receive authorization for audio capture")));
    QVERIFY(f.fakes.alertPresenter.presentedAlerts().isEmpty());
    QVERIFY(!f.stream().isCapturing());
    QVERIFY(!f.microphone().isRunning());
    QVERIFY(!f.temporaryWriter().sessionStart());
    QVERIFY(f.delegate.states.isEmpty());
}

void CaptureEngineTest::startWaitsForAnUndecidedMicrophone()
{
    EngineFixture f;
    f.fakes.authorization.setStatus(CaptureDeviceAuthorization::Status::notDetermined);
    f.make();
    // The task is held and not awaited here, since start() can't go on until this same test
    // answers the request further down.
    QCoro::Task<void> starting = f.engine->start();
    QVERIFY(waitForSignalUntil(&f.fakes.authorization, &FakeCaptureDeviceAuthorization::requestHeld,
                               [&] { return f.fakes.authorization.hasPendingRequest(); }));
    QVERIFY(!f.microphone().isRunning());
    f.fakes.authorization.answer(true);
    awaitTask(std::move(starting));
    QVERIFY(f.stream().isCapturing());
    QCOMPARE(f.delegate.stages(), QList<Stage>{Stage::recording});
}

void CaptureEngineTest::schedulesMicrophoneBuffersFromTheOrigin()
{
    EngineFixture f;
    f.make();
    f.start();
    // The first complete frame, at 2 s, sets the origin. The buffer at 1.9 s comes before there is
    // one, and the buffer at 1.95 s lies before it, so both are dropped. The one at 2.25 s is 0.25
    // s in, which at 44.1 kHz is sample 11,025, and with its 1,024 frames the last sample time
    // becomes 12,049.
    f.deliverMicrophone(seconds(1.9));
    f.pushFrame(seconds(2));
    f.deliverMicrophone(seconds(1.95));
    f.deliverMicrophone(seconds(2.25));
    QVERIFY(f.waitForScheduledMicrophone());
    f.pushFrame(seconds(2.5)); // the queue has handled every buffer before this frame

    const auto scheduled = f.micNode().scheduled();
    QCOMPARE(scheduled.size(), size_t(1));
    QCOMPARE(scheduled[0].when, AudioTime::atSampleTime(11'025, 44'100));
    QCOMPARE(f.engine->lastMicSampleTime(), int64_t(11'025 + 1'024));
    QVERIFY(f.fakes.reports().isEmpty());
}

void CaptureEngineTest::stopReportsEveryStageOnceInOrder()
{
    EngineFixture f;
    f.make();
    f.start();
    f.pushFrame(seconds(2));
    f.pushSystemAudio(seconds(2.5), 4'800);
    f.deliverMicrophone(seconds(3));
    f.pushFrame(seconds(4));
    QVERIFY(f.waitForScheduledMicrophone());
    // Read before the stop, to compare with the start date that the completed state carries.
    const QDateTime startedAt = *f.engine->streamOutput().firstSampleDate();

    // Two stops overlap and a third follows once they are done. All three have to end, yet the
    // stages may appear once and the stream may be stopped once. The second is awaited first, so
    // it must not depend on anyone awaiting the first.
    QCoro::Task<void> first = f.engine->stop();
    QCoro::Task<void> second = f.engine->stop();
    awaitTask(std::move(second));
    awaitTask(std::move(first));
    f.stop();

    QCOMPARE(f.delegate.stages(), QList<Stage>{Stage::recording} + allStopStages + QList<Stage>{Stage::completed});
    QCOMPARE(f.delegate.states.last(), CaptureEngineState::completed({f.url, QStringLiteral("video/mp4"), startedAt}));
    QVERIFY(!f.microphone().isRunning());
    QCOMPARE(f.stream().stopCount(), 1);
    QVERIFY(f.videoInput().isFinished());
    // The frames came at 2 s and 4 s on the stream's clock, so the session ends 4 − 2 = 2 s after
    // its start.
    QCOMPARE(f.temporaryWriter().sessionEnd(), seconds(2));
    QCOMPARE(f.temporaryWriter().status(), AssetWriter::Status::completed);

    FakeAssetWriter &finalWriter = *f.fakes.media.writers.at(1);
    QCOMPARE(finalWriter.outputPath(), f.url.toLocalFile());
    QCOMPARE(finalWriter.sessionStart(), MediaTime::zero());
    QCOMPARE(finalWriter.sessionEnd(), seconds(2));
    QCOMPARE(finalWriter.status(), AssetWriter::Status::completed);
    QCOMPARE(finalWriter.inputs().size(), size_t(2));
    QCOMPARE(f.fakes.media.readers.at(0)->path(), f.temporaryWriter().outputPath());

    // The mix is rendered to the larger raw count: the microphone's 1 s at 44.1 kHz and one
    // buffer beats the system audio's 0.5 s at 48 kHz and 4,800 frames.
    QCOMPARE(f.engine->streamOutput().lastAudioSampleTime(), int64_t(24'000 + 4'800));
    QCOMPARE(f.mixer().manualRenderingSampleTime(), int64_t(44'100 + 1'024));
    QVERIFY(f.audioInput().isFinished());
    // No request may exceed the maximum set on the mixer. The 45,124 frames of this mix therefore
    // take at least twelve requests, since eleven full ones reach only 45,056.
    for (uint32_t request : f.mixer().renderRequests())
        QVERIFY(request <= 4'096);
    QVERIFY(!f.mixer().isRunning());
    QVERIFY(f.fakes.reports().isEmpty());
}

void CaptureEngineTest::streamStoppingByItselfStopsOnce()
{
    EngineFixture f;
    f.make();
    f.start();
    f.pushFrame(seconds(1));
    // The engine treats a stream that fails as the end of the recording and runs the whole stop
    // without being asked.
    f.stream().failWithError(QStringLiteral("window closed"));
    QVERIFY(f.waitForStage(Stage::completed));
    // Neither a stop after the end nor a second stream error may add a stage. The posted work runs
    // before the comparison, so that a late report would be seen.
    f.stop();
    f.stream().failWithError(QStringLiteral("again"));
    runPostedWork();
    QCOMPARE(f.delegate.stages(), QList<Stage>{Stage::recording} + allStopStages + QList<Stage>{Stage::completed});
}

// Each row breaks one step in setting up the composition, from opening the temporary file to
// starting the final writer. The number selects the fault in the test below, so the two have to
// stay in step.
void CaptureEngineTest::compositionFailuresEndTheStop_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("report");
    QTest::newRow("reader") << 0 << QStringLiteral("stop() failed to create AVAssetReader: unreadable");
    QTest::newRow("tracks") << 1 << QStringLiteral("stop() failed to load video track: no moov");
    QTest::newRow("no track") << 2 << QStringLiteral("stop() failed to load video track: the temporary file has no video track");
    QTest::newRow("final writer") << 3 << QStringLiteral("stop() failed to create finalWriter: read-only");
    QTest::newRow("output refused") << 4 << QStringLiteral("stop() failed to add finalVideoOutput");
    QTest::newRow("reading") << 5 << QStringLiteral("stop() failed to start reading from assetReader: bad codec");
    QTest::newRow("final input refused") << 6 << QStringLiteral("stop() failed to add finalVideoInput");
    QTest::newRow("writing with error") << 7 << QStringLiteral("stop() startWriting failed: no encoder");
    QTest::newRow("writing without error") << 8 << QStringLiteral("stop() startWriting failed with unknown error");
}

void CaptureEngineTest::compositionFailuresEndTheStop()
{
    QFETCH(int, failure);
    QFETCH(QString, report);
    EngineFixture f;
    // The reader is not created before the stop, so this hook can be set ahead of make() without
    // touching anything that creation does.
    f.fakes.media.prepareReader = [failure](FakeAssetReader &reader) {
        if (failure == 1)
            reader.failLoadingTracks(QStringLiteral("no moov"));
        if (failure == 2)
            reader.setTracks({});
        if (failure == 4)
            reader.refuseOutputs();
        if (failure == 5)
            reader.failStartReading(QStringLiteral("bad codec"));
    };
    f.make();
    f.start();
    f.pushFrame(seconds(1));
    // Creation failures and the writer hook are set only now, after make(). Set earlier, the
    // writer faults would hit the temporary writer and the engine would not come into being.
    if (failure == 0)
        f.fakes.media.failReaderCreation(QStringLiteral("unreadable"));
    if (failure == 3)
        f.fakes.media.failWriterCreation(QStringLiteral("read-only"));
    f.fakes.media.prepareWriter = [failure](FakeAssetWriter &writer) {
        if (failure == 6)
            writer.failAt(FakeAssetWriter::Step::addInput, std::nullopt);
        if (failure == 7)
            writer.failAt(FakeAssetWriter::Step::startWriting, QStringLiteral("no encoder"));
        if (failure == 8)
            writer.failAt(FakeAssetWriter::Step::startWriting, std::nullopt);
    };
    f.stop();

    // The stop breaks off in settingUpComposition, the sixth stage, and goes straight to
    // notRecording. The stages that write the final file are not reported.
    QCOMPARE(f.delegate.stages(), QList<Stage>{Stage::recording} + allStopStages.mid(0, 6) + QList<Stage>{Stage::notRecording});
    QCOMPARE(f.fakes.reports(), QStringList{report});
    QCOMPARE(f.fakes.alertPresenter.presentedAlerts().size() + 0, 0); // shown on a later turn
    QCOMPARE(f.alertsShownAfterTheReports(), 1);
    // No temporary file here to point to.
    QCOMPARE(f.fakes.alertPresenter.presentedAlerts().first().informativeText, report);
}

void CaptureEngineTest::renderFailuresEndTheStop_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("report");
    QTest::newRow("insufficient data") << 0 << QStringLiteral("renderAudio() renderOffline returned insufficientDataFromInputNode");
    QTest::newRow("error") << 1 << QStringLiteral("renderAudio() renderOffline failed");
    QTest::newRow("throws") << 2 << QStringLiteral("renderAudio() renderOffline threw spool lost");
    QTest::newRow("append refused")
        << 3 << QStringLiteral("renderAudio() audioInput.append failed assetWriter.status=completed error=nil");
}

// The composition can be set up here, and the fault comes while audio is rendered into it. System
// audio is pushed first so that there is something to render: it starts 0.5 s after the origin and
// ends at 24,000 + 4,800 = 28,800 samples.
void CaptureEngineTest::renderFailuresEndTheStop()
{
    QFETCH(int, failure);
    QFETCH(QString, report);
    EngineFixture f;
    f.make();
    f.start();
    f.pushFrame(seconds(1));
    f.pushSystemAudio(seconds(1.5), 4'800);
    f.pushFrame(seconds(2));
    if (failure == 0)
        f.mixer().scriptRenderStatuses({OfflineMixer::RenderStatus::insufficientDataFromInputNode});
    if (failure == 1)
        f.mixer().scriptRenderStatuses({OfflineMixer::RenderStatus::error});
    if (failure == 2)
        f.mixer().scriptRenderThrow(QStringLiteral("spool lost"));
    if (failure == 3)
        f.audioInput().setRefusesAppends(true);
    f.stop();

    // One stage further than a failed setup: writingToComposition has been reported when rendering
    // gives up.
    QCOMPARE(f.delegate.stages(), QList<Stage>{Stage::recording} + allStopStages.mid(0, 7) + QList<Stage>{Stage::notRecording});
    QCOMPARE(f.fakes.reports(), QStringList{report});
    QCOMPARE(f.alertsShownAfterTheReports(), 1);
    // Cleaning up is part of the failing path too: the audio input is finished and the mixer
    // stopped although no recording comes of it.
    QVERIFY(f.audioInput().isFinished());
    QVERIFY(!f.mixer().isRunning());
}

void CaptureEngineTest::renderRetriesWhenItCannotRenderNow()
{
    EngineFixture f;
    f.make();
    f.start();
    f.pushFrame(seconds(1));
    f.pushSystemAudio(seconds(1.1), 4'800);
    f.pushFrame(seconds(2));
    // One such answer is scripted, and the next attempt renders normally. Unlike insufficient data
    // or an error, this status is tried again: it leaves a report but no alert, and the stop still
    // completes.
    f.mixer().scriptRenderStatuses({OfflineMixer::RenderStatus::cannotDoInCurrentContext});
    f.stop();
    QCOMPARE(f.delegate.stages().last(), Stage::completed);
    QCOMPARE(f.fakes.reports(), QStringList{QStringLiteral("renderAudio() renderOffline returned cannotDoInCurrentContext")});
    QCOMPARE(f.alertsShownAfterTheReports(), 0);
}

void CaptureEngineTest::failedTemporaryFileStillComposes()
{
    EngineFixture f;
    // Set for make() and cleared right after it, so that only the temporary writer fails to
    // finish. The final writer, created during the stop, is not affected.
    f.fakes.media.prepareWriter = [](FakeAssetWriter &writer) {
        writer.failAt(FakeAssetWriter::Step::finishWriting, QStringLiteral("short write"));
    };
    f.make();
    f.fakes.media.prepareWriter = nullptr;
    f.start();
    f.pushFrame(seconds(1));
    f.stop();
    // The failed finish is reported but does not end the stop. The engine still composes from the
    // temporary file and reports completed.
    QCOMPARE(f.fakes.reports(), QStringList{QStringLiteral("stop() failed to finish writing status=failed error=short write")});
    QCOMPARE(f.delegate.stages().last(), Stage::completed);
}

void CaptureEngineTest::stopWithoutFramesHasNoCompletion()
{
    EngineFixture f;
    f.make();
    f.start();
    f.stop();
    // The end of a stop without a recording is reported too, so the owner can leave its stop.
    QCOMPARE(f.delegate.stages(), QList<Stage>{Stage::recording} + allStopStages + QList<Stage>{Stage::notRecording});
    // A completed state carries the date of the first frame. With no frame there is no such date,
    // so the stop goes through all its stages and then ends in notRecording.
    QCOMPARE(f.fakes.reports(), QStringList{QStringLiteral("stop() expected streamOutput to have firstSampleDate")});
}

void CaptureEngineTest::finalWriterFailingDuringTheCopyEndsTheStop()
{
    EngineFixture f;
    // With five frames to copy, four are still waiting when the first one fails.
    f.readBackFrames(5);
    f.make();
    f.start();
    f.pushFrame(seconds(1));
    f.createTemporaryFile();
    // The disk fills up at the final file's first frame: its inputs are never ready again.
    f.fakes.media.prepareWriter = [](FakeAssetWriter &writer) { writer.failAt(FakeAssetWriter::Step::append, QStringLiteral("disk full")); };
    // Waiting for an input that will not become ready could last forever, so the limit in
    // stopEnds() turns a hang into a failed check.
    QVERIFY(f.stopEnds());

    QCOMPARE(f.delegate.stages(), QList<Stage>{Stage::recording} + allStopStages + QList<Stage>{Stage::notRecording});
    QCOMPARE(f.fakes.reports(), QStringList{QStringLiteral("stop() failed to finish writing status=failed error=disk full")});
    // The final file is not usable here, which leaves the temporary file as the only copy of the
    // recording.
    QVERIFY(f.temporaryFileExists());
    QVERIFY(!f.mixer().isRunning());
}

void CaptureEngineTest::temporaryFileStaysUnlessReadToItsEnd()
{
    EngineFixture f;
    f.readBackFrames(4);
    // The hook from readBackFrames() is kept and called by the new one, because the fixture holds
    // a single reader hook. The reader thus gets its four frames first and then the order to fail
    // after two.
    const auto readBack = f.fakes.media.prepareReader;
    f.fakes.media.prepareReader = [&f, readBack](FakeAssetReader &reader) {
        readBack(reader);
        if (reader.path() == f.temporaryWriter().outputPath())
            reader.failAfter(2, QStringLiteral("corrupt frame"));
    };
    f.make();
    f.start();
    f.pushFrame(seconds(1));
    f.createTemporaryFile();
    f.stop();

    // The final writer itself finishes without an error, yet it holds only part of the frames. Its
    // status alone must not decide the outcome: the read error makes the stop end in notRecording
    // and keeps the temporary file.
    QCOMPARE(f.fakes.media.writers.at(1)->status(), AssetWriter::Status::completed);
    QCOMPARE(f.fakes.reports(), QStringList{QStringLiteral("stop() failed to read the temporary file: corrupt frame")});
    QCOMPARE(f.delegate.stages().last(), Stage::notRecording);
    QVERIFY(!f.delegate.stages().contains(Stage::completed));
    QVERIFY(f.temporaryFileExists());
}

void CaptureEngineTest::finalFileIsCheckedBeforeItIsReported_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("report");
    QTest::newRow("whole") << 0 << QString();
    QTest::newRow("does not open") << 1 << QStringLiteral("stop() failed to open the final file: moov atom not found");
    QTest::newRow("no video") << 2 << QStringLiteral("stop() failed to open the final file: it has no video track");
    QTest::newRow("short") << 3 << QStringLiteral("stop() the final file lasts 1.000 s instead of 2.000 s");
}

void CaptureEngineTest::finalFileIsCheckedBeforeItIsReported()
{
    QFETCH(int, fault);
    QFETCH(QString, report);
    EngineFixture f;
    f.readBackFrames(3);
    const auto readBack = f.fakes.media.prepareReader;
    // During a stop this hook sees a reader on the temporary file and, for the check, one on the
    // final file. Both pass through readBack, and the faults apply only to the reader on the final
    // path.
    f.fakes.media.prepareReader = [&f, fault, readBack](FakeAssetReader &reader) {
        readBack(reader);
        if (reader.path() != f.url.toLocalFile())
            return;
        // What a trailer that could not be written leaves behind.
        if (fault == 1)
            reader.failLoadingTracks(QStringLiteral("moov atom not found"));
        if (fault == 2)
            reader.setTracks({});
        // The track claims 1 s. The three frames read back start at 0, 1 and 2 s, and the report
        // names that last start, 2.000 s, as the length expected.
        if (fault == 3)
            reader.setTracks({{1, 1280, 720, seconds(1)}});
    };
    f.make();
    f.start();
    f.pushFrame(seconds(1));
    f.createTemporaryFile();
    f.stop();

    // The temporary file is removed only when the final one has passed its check, so at no point
    // is there neither.
    if (fault == 0) {
        QCOMPARE(f.fakes.reports(), QStringList());
        QCOMPARE(f.delegate.stages().last(), Stage::completed);
        QVERIFY(!f.temporaryFileExists());
        return;
    }
    QCOMPARE(f.fakes.reports(), QStringList{report});
    // The check comes after the last stage of the stop, so a faulty final file shows in the
    // closing state and not in a missing stage.
    QCOMPARE(f.delegate.stages(), QList<Stage>{Stage::recording} + allStopStages + QList<Stage>{Stage::notRecording});
    QVERIFY(f.temporaryFileExists());
    QCOMPARE(f.alertsShownAfterTheReports(), 1);
    // The alert names the kept recording, so that the user can open it.
    QCOMPARE(f.fakes.alertPresenter.presentedAlerts().first().informativeText,
             report + QStringLiteral("\n\nThe recording is kept in ") + f.engine->temporaryFilePath());
}

void CaptureEngineTest::failingAudioQueueEndsTheRecordingAndKeepsIt_data()
{
    QTest::addColumn<bool>("microphone");
    QTest::addColumn<QString>("report");
    QTest::newRow("system audio") << false << QStringLiteral("stream(_:didOutputSampleBuffer:of:) failed to queue system audio: disk full");
    QTest::newRow("microphone") << true << QStringLiteral("scheduleMicrophoneBuffer(_:at:) failed to queue microphone audio: disk full");
}

void CaptureEngineTest::failingAudioQueueEndsTheRecordingAndKeepsIt()
{
    QFETCH(bool, microphone);
    QFETCH(QString, report);
    EngineFixture f;
    f.make();
    f.start();
    f.pushFrame(seconds(1));
    // The file has to exist for its removal at the end to prove anything.
    f.createTemporaryFile();
    if (microphone) {
        // Two buffers follow the fault, so that a second failure could occur. The comparison below
        // allows a single report and a single run of the stop.
        f.micNode().failScheduling(QStringLiteral("disk full"));
        f.deliverMicrophone(seconds(1.5));
        f.deliverMicrophone(seconds(1.6));
    } else {
        // Node 0 is the system audio player, the counterpart of micNode().
        f.mixer().nodes()[0]->failScheduling(QStringLiteral("disk full"));
        f.pushSystemAudio(seconds(1.5), 4'800);
        f.pushSystemAudio(seconds(1.6), 4'800);
    }

    // The recording ends by itself, with what it had, and says why once.
    QVERIFY(f.waitForStage(Stage::completed));
    QCOMPARE(f.delegate.stages(), QList<Stage>{Stage::recording} + allStopStages + QList<Stage>{Stage::completed});
    QCOMPARE(f.fakes.reports(), QStringList{report});
    // The stop completed with what had been recorded until then, so the temporary file is no
    // longer needed and goes as after an ordinary stop.
    QVERIFY(!f.temporaryFileExists());
    QCOMPARE(f.alertsShownAfterTheReports(), 1);
}

void CaptureEngineTest::destroyingWithQueuedSamplesIsSafe()
{
    EngineFixture f;
    f.make();
    f.start();
    // The queue is stuck on an incomplete frame while complete ones, the first of which would
    // set the origin through the stream, wait behind it.
    f.videoInput().holdReadinessChecks();
    f.stream().pushFrame(seconds(1), SampleBuffer::FrameStatus::idle);
    // The frames are 1/30 s apart and run from 1 s to about 7.6 s. They pile up because the held
    // readiness check blocks the queue in front of them.
    for (int index = 0; index < 200; ++index)
        f.stream().pushFrame(seconds(1 + index / 30.0));
    // The queue is let go right before the engine is released, so that samples can still be in
    // progress while it is being destroyed.
    f.videoInput().releaseReadinessChecks();
    f.engine.reset();
    // The fixture held the last reference. If a queued sample or a callback kept the engine alive,
    // the stream would still be there.
    QVERIFY(!f.fakes.streams.lastStream());
}

void CaptureEngineTest::setUpAndStartRunOffTheGuiThread()
{
    EngineFixture f;
    f.make();
    f.start();
    // Opening the writer and the microphone may block for seconds; the GUI keeps running meanwhile.
    QCOMPARE(f.fakes.media.writerCreationThreads.size(), size_t(1));
    // This test's own thread plays the part of the GUI thread, so the writer and the microphone
    // must have been opened on another one.
    QVERIFY(f.fakes.media.writerCreationThreads.front() != std::this_thread::get_id());
    QVERIFY(f.microphone().startThread() != std::this_thread::get_id());
    QVERIFY(f.stream().isCapturing());
    QCOMPARE(f.delegate.stages(), QList<Stage>{Stage::recording});
}

void CaptureEngineTest::audioSourceDyingIsReportedAndRecordingGoesOn_data()
{
    QTest::addColumn<bool>("microphone");
    QTest::addColumn<QString>("report");
    QTest::newRow("microphone") << true << QStringLiteral("init(url:filter:) microphone stopped: Connection terminated");
    QTest::newRow("system audio") << false << QStringLiteral("init(url:filter:) system audio stopped: Connection terminated");
}

// Losing one audio source is not an error of the recording. The engine reports it with an alert
// but stays in the recording state, and an ordinary stop later completes.
void CaptureEngineTest::audioSourceDyingIsReportedAndRecordingGoesOn()
{
    QFETCH(bool, microphone);
    QFETCH(QString, report);
    EngineFixture f;
    f.make();
    f.start();
    f.pushFrame(seconds(1));
    if (microphone)
        QVERIFY(f.microphone().die(QStringLiteral("Connection terminated")));
    else
        f.stream().loseSystemAudio(QStringLiteral("Connection terminated"));
    f.pushSystemAudio(seconds(1.5), 4'800);
    f.pushFrame(seconds(2));

    // Said once, for the source that went; the picture goes on.
    QCOMPARE(f.fakes.reports(), QStringList{report});
    QCOMPARE(f.alertsShownAfterTheReports(), 1);
    QVERIFY(f.delegate.stages() == QList<Stage>{Stage::recording});
    f.stop();
    QCOMPARE(f.delegate.stages().last(), Stage::completed);
    // The frame pushed after the loss was written as well: it came at 2 s, which is 1 s after the
    // origin.
    QCOMPARE(f.engine->streamOutput().lastSampleCMTime(), seconds(1));
}

void CaptureEngineTest::unconvertibleAudioIsReported()
{
    // No engine is made here. The fakes are needed to gather the report that the conversion
    // leaves.
    CaptureFakes fakes;
    const PcmBuffer pcm = *PcmBuffer::create(PcmFormat::standard(44'100, 2), 16);
    try {
        // A sample count of −1 can't be met, so creating the sample buffer fails.
        SampleBufferConversions::create(pcm, MediaTime(0, 44'100), -1);
        QFAIL("no error thrown");
    } catch (const SampleBufferError &error) {
        QCOMPARE(error.failure(), SampleBufferError::Case::sampleBufferCreationFailed);
        QVERIFY(error.status() != MediaStatusCode::noError);
        // The status value itself is not fixed by the test, only that it is an error and that the
        // description and the report both carry it.
        QCOMPARE(error.description(), QStringLiteral("sampleBufferCreationFailed(%1)").arg(error.status()));
        QCOMPARE(fakes.reports(), QStringList{QStringLiteral("create(from:presentationTimeStamp:sampleCount:) "
                                                             "CMSampleBufferCreate returned error %1")
                                                  .arg(error.status())});
    }
    QCOMPARE(SampleBufferError(SampleBufferError::Case::formatDescriptionCreationFailed, -50).description(),
             QStringLiteral("formatDescriptionCreationFailed(-50)"));
}

// The tests need an event loop for signals, timers and coroutines but show no window, so they run
// without a display.
QTEST_GUILESS_MAIN(CaptureEngineTest)
#include "tst_captureengine.moc"
