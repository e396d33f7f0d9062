/*
 * Drives the media fakes from both sides: the test uses the objects the factory hands out as a
 * caller would, and scripts or inspects the same objects through the factory's lists, where index
 * 0 is the first one made. Callbacks for the main queue run when the test calls passMainQueue(),
 * so it decides when each step happens.
 */
#include "MediaTestSupport.h"

#include "platform/audio/fake/FakeCaptureDeviceAuthorization.h"
#include "platform/mediafiles/fake/FakeMediaFactory.h"

#include <QTest>

using namespace MediaTestSupport;

class FakeMediaTest : public QObject
{
    Q_OBJECT

private slots:
    void writerRecordsAppendsAndResumesRequestsWhenReady()
    {
        FakeMediaFactory factory;
        auto writer = factory.makeAssetWriter(QStringLiteral("/tmp/fake.mp4"));
        auto input = factory.makeWriterInput(VideoSettings());
        writer->add(input);
        QVERIFY(writer->startWriting());
        writer->startSession(MediaTime::zero());
        // Frames 0 and 1 are taken and then the input reports not ready, so the first run of the
        // callback stops with index at 2.
        factory.writerInputs[0]->becomeNotReadyAfter(2);

        int calls = 0;
        int index = 0;
        // The counters live outside the callback, so a later run goes on with the next frame and
        // does not start over.
        input->requestMediaDataWhenReady(mainQueue(), [&] {
            ++calls;
            while (input->isReadyForMoreMediaData() && index < 3)
                input->append(frame(8, 8, index++, 30));
            if (index == 3)
                input->markAsFinished();
        });
        passMainQueue();
        QCOMPARE(calls, 1);
        // A second run would have been queued by the first, so before this second pass.
        passMainQueue();
        QCOMPARE(calls, 1); // waits while not ready
        // Becoming ready again queues the callback once more. Its second run appends frame 2,
        // brings index to 3 and marks the input as finished.
        factory.writerInputs[0]->setReadyForMoreMediaData(true);
        passMainQueue();
        QVERIFY(factory.writerInputs[0]->isFinished());
        QCOMPARE(calls, 2);

        const auto appended = factory.writerInputs[0]->appended();
        QCOMPARE(appended.size(), size_t(3));
        QCOMPARE(appended[2].presentationTime, MediaTime(2, 30));
        QCOMPARE(appended[0].width, 8);

        writer->endSession(MediaTime(2, 30));
        bool completed = false;
        writer->finishWriting([&] { completed = true; });
        // No queue pass comes in between, so the fake must call the completion before
        // finishWriting() returns.
        QVERIFY(completed);
        QCOMPARE(writer->status(), AssetWriter::Status::completed);
        QCOMPARE(factory.writers[0]->sessionEnd(), MediaTime(2, 30));
    }

    void writerFailsAtTheScriptedStep_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("withError");
        QTest::newRow("start writing, with error") << int(FakeAssetWriter::Step::startWriting) << true;
        // A writer can fail without giving a reason: the status is then failed while the error
        // stays empty.
        QTest::newRow("start writing, without error") << int(FakeAssetWriter::Step::startWriting) << false;
        QTest::newRow("append") << int(FakeAssetWriter::Step::append) << true;
        QTest::newRow("finish") << int(FakeAssetWriter::Step::finishWriting) << true;
    }

    void writerFailsAtTheScriptedStep()
    {
        QFETCH(int, step);
        QFETCH(bool, withError);
        const auto failingStep = FakeAssetWriter::Step(step);
        FakeMediaFactory factory;
        // The hook has to be in place before the writer is made, because the factory applies it
        // while making one.
        factory.prepareWriter = [&](FakeAssetWriter &writer) {
            writer.failAt(failingStep, withError ? std::optional(QStringLiteral("disk full")) : std::nullopt);
        };
        auto writer = factory.makeAssetWriter(QStringLiteral("/tmp/fake.mp4"));
        auto input = factory.makeWriterInput(VideoSettings());
        writer->add(input);
        const bool started = writer->startWriting();
        QCOMPARE(started, failingStep != FakeAssetWriter::Step::startWriting);
        if (started) {
            // In the finish row this append must still succeed. In the append row it fails, and
            // the finishWriting() call after it must leave the failed status and the error as they
            // are.
            QCOMPARE(input->append(frame(8, 8, 0, 30)), failingStep != FakeAssetWriter::Step::append);
            writer->finishWriting({});
        }
        QCOMPARE(writer->status(), AssetWriter::Status::failed);
        QCOMPARE(writer->error(), withError ? std::optional(QStringLiteral("disk full")) : std::nullopt);
    }

    void mixerAndMicrophoneFollowTheirScripts()
    {
        FakeMediaFactory factory;
        auto mixer = factory.makeOfflineMixer();
        mixer->enableManualRenderingMode(PcmFormat::standard(44'100, 2), 4096);
        auto node = mixer->attachPlayerNode(PcmFormat::standard(48'000, 2));
        // One scripted status covers one render call, so the second call below falls back to
        // success.
        factory.mixers[0]->scriptRenderStatuses({OfflineMixer::RenderStatus::cannotDoInCurrentContext});
        auto buffer = PcmBuffer::create(mixer->manualRenderingFormat(), 4096);
        QCOMPARE(mixer->renderOffline(4096, *buffer), OfflineMixer::RenderStatus::cannotDoInCurrentContext);
        // A refused render must not move the clock; the 1000 frames rendered next take it from 0
        // to 1000.
        QCOMPARE(mixer->manualRenderingSampleTime(), 0);
        QCOMPARE(mixer->renderOffline(1000, *buffer), OfflineMixer::RenderStatus::success);
        QCOMPARE(mixer->manualRenderingSampleTime(), 1000);

        // 72,000 samples at 48,000 per second is 1.5 s. The recorded time must keep the node's own
        // rate and not be converted to the mixer's 44,100, where it would read 66,150.
        node->scheduleBuffer(tone(48'000, 2, 440, 960, 0), AudioTime::atSampleTime(72'000, 48'000));
        QCOMPARE(factory.mixers[0]->nodes()[0]->scheduled()[0].when.sampleTime(), 72'000);

        auto microphone = factory.makeAudioInput();
        std::vector<uint64_t> hostTimes;
        microphone->installTap(1024, microphone->inputFormat(), [&](const PcmBuffer &, const AudioTime &when) { hostTimes.push_back(when.hostTime()); });
        // Before start() a delivery is refused and the tap is not called, which is why host time 5
        // is absent from the list and only 7 remains.
        QVERIFY(!factory.audioInputs[0]->deliver(tone(44'100, 1, 440, 1024, 0), AudioTime::atHostTime(5))); // not started
        microphone->start();
        QVERIFY(factory.audioInputs[0]->deliver(tone(44'100, 1, 440, 1024, 0), AudioTime::atHostTime(7)));
        QCOMPARE(hostTimes, std::vector<uint64_t>{7});
    }

    void authorizationWaitsForTheAnswerWhenUndecided()
    {
        FakeCaptureDeviceAuthorization authorization;
        authorization.setStatus(CaptureDeviceAuthorization::Status::notDetermined);
        std::optional<bool> answer;
        authorization.requestAudioAccess([&](bool granted) { answer = granted; });
        // The optional tells "not answered yet" from "refused": it stays empty until answer() runs
        // the stored callback, and then holds false.
        QVERIFY(!answer);
        authorization.answer(false);
        QCOMPARE(answer, false);
        QCOMPARE(authorization.audioAuthorizationStatus(), CaptureDeviceAuthorization::Status::denied);
    }
};

QTEST_GUILESS_MAIN(FakeMediaTest)
#include "tst_fakemedia.moc"
