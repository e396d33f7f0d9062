/*
 * Checks how SpeechRecognizer turns permissions, start failures and backend results into published
 * transcripts, with fakes in place of the backend, the audio input and the authorization. init()
 * makes new fakes, a test installs them before it creates its recognizer, and the collecting
 * callback gathers what is published in m_received. Publications travel through the GUI thread's
 * queue and the recognizer's executor, so a test must either wait for the texts it expects or call
 * fence() before it claims that nothing arrived.
 */
#include "capture/SpeechRecognizer.h"
#include "platform/audio/CaptureDeviceAuthorization.h"
#include "base/PlatformService.h"
#include "platform/mediafiles/fake/FakeMediaFactory.h"
#include "platform/speech/fake/FakeSpeechRecognizerBackend.h"

#include "SignalWait.h"

#include <QEventLoop>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <mutex>

namespace {

// Answers at once, from whichever thread asks (the recognizer asks from the thread pool).
class ScriptedCaptureAuthorization : public CaptureDeviceAuthorization
{
public:
    Status audioAuthorizationStatus() override { return status; }
    // Refuses within the call itself, so the recognizer has its answer before this returns. The
    // "microphone not determined" row relies on that: one request is counted, and the refusal
    // publishes no notice.
    void requestAudioAccess(std::function<void(bool)> completion) override
    {
        ++requests;
        completion(false);
    }

    // A plain field without a lock: it must be set before the recognizer is created, since the
    // pool thread may read it from then on.
    Status status = Status::authorized;
    // Atomic because the pool thread counts while the test's thread reads.
    std::atomic<int> requests = 0;
};

using Error = SpeechRecognizer::RecognizerError;

// Builds the form in which failures appear in a transcript, the message between double angle
// brackets, as in "<< Connection refused >>".
QString notice(Error error)
{
    return QStringLiteral("<< ") + SpeechRecognizer::message(error) + QStringLiteral(" >>");
}

} // namespace

class SpeechRecognizerTest : public QObject
{
    Q_OBJECT

signals:
    void transcriptReceived();
    void fenceReached();

private slots:
    // Runs before each data row too, so counters in the fakes start afresh. Replacing the old
    // fakes here is possible because the installations that pointed at them were locals of the
    // finished test.
    void init()
    {
        m_backend = std::make_unique<FakeSpeechRecognizerBackend>();
        m_factory = std::make_unique<FakeMediaFactory>();
        m_authorization = std::make_unique<ScriptedCaptureAuthorization>();
        m_received.clear();
    }

    void creationChecksPermissions_data()
    {
        QTest::addColumn<bool>("hasBackend");
        QTest::addColumn<int>("speechStatus");
        QTest::addColumn<int>("microphoneStatus");
        QTest::addColumn<QString>("expectedNotice");
        QTest::addColumn<int>("expectedAccessRequests");

        using Speech = SpeechRecognizerBackend::AuthorizationStatus;
        using Microphone = CaptureDeviceAuthorization::Status;
        // Without a backend, the missing recognizer is what gets reported, and the microphone is
        // not asked for.
        QTest::newRow("no recognizer") << false << int(Speech::authorized) << int(Microphone::authorized)
                                       << notice(Error::nilRecognizer) << 0;
        QTest::newRow("speech denied") << true << int(Speech::denied) << int(Microphone::authorized)
                                       << notice(Error::notAuthorizedToRecognize) << 0;
        // Both permissions are missing here, and the speech notice is expected: speech is checked
        // before the microphone.
        QTest::newRow("speech restricted") << true << int(Speech::restricted) << int(Microphone::denied)
                                           << notice(Error::notAuthorizedToRecognize) << 0;
        QTest::newRow("microphone denied") << true << int(Speech::authorized) << int(Microphone::denied)
                                           << notice(Error::notPermittedToRecord) << 0;
        QTest::newRow("microphone restricted") << true << int(Speech::authorized) << int(Microphone::restricted)
                                               << notice(Error::notPermittedToRecord) << 0;
        // An empty expected notice means that nothing may be published; the row still expects one
        // request for access.
        QTest::newRow("microphone not determined") << true << int(Speech::authorized) << int(Microphone::notDetermined) << QString() << 1;
        QTest::newRow("all granted") << true << int(Speech::authorized) << int(Microphone::authorized) << QString() << 0;
    }

    void creationChecksPermissions()
    {
        QFETCH(bool, hasBackend);
        QFETCH(int, speechStatus);
        QFETCH(int, microphoneStatus);
        QFETCH(QString, expectedNotice);
        QFETCH(int, expectedAccessRequests);

        m_backend->setAuthorizationStatus(SpeechRecognizerBackend::AuthorizationStatus(speechStatus));
        m_authorization->status = CaptureDeviceAuthorization::Status(microphoneStatus);
        // Installed before the recognizer is created, because its permission check starts with its
        // construction.
        const Installations installed(hasBackend ? m_backend.get() : nullptr, m_factory.get(), m_authorization.get());
        {
            SpeechRecognizer recognizer;
            recognizer.setOnTranscriptUpdate(collectTranscripts());
            // Silence can't be waited for, so this branch first drains the places where a notice
            // could still be on its way.
            if (expectedNotice.isEmpty()) {
                // The check runs on the pool; once it is over, what it published is on its way.
                QThreadPool::globalInstance()->waitForDone();
                // Shows that the check really took place; otherwise an empty m_received would
                // prove nothing.
                QCOMPARE(m_backend->authorizationRequestCount(), 1);
                QVERIFY(fence(recognizer));
                QVERIFY(m_received.isEmpty());
            } else {
                QVERIFY(waitForTranscripts(QStringList{expectedNotice}));
                QCOMPARE(recognizer.transcript(), expectedNotice);
            }
        }
        // Read after the recognizer's block has ended, when it can't ask for access any more.
        QCOMPARE(m_authorization->requests.load(), expectedAccessRequests);
    }

    void noticeBeforeTheCallbackIsSetReachesTheTranscriptOnly()
    {
        m_backend->setAuthorizationStatus(SpeechRecognizerBackend::AuthorizationStatus::denied);
        const Installations installed(m_backend.get(), m_factory.get(), m_authorization.get());
        SpeechRecognizer recognizer;
        // The order matters: the check finishes on the pool, its publication runs on this thread,
        // and then the callback is set. Setting it earlier could let it receive the notice.
        QThreadPool::globalInstance()->waitForDone();
        runPostedWork();
        QCOMPARE(recognizer.transcript(), notice(Error::notAuthorizedToRecognize));
        recognizer.setOnTranscriptUpdate(collectTranscripts());
        // An old notice is not replayed to a callback that is set late.
        QVERIFY(fence(recognizer));
        QVERIFY(m_received.isEmpty());
    }

    void publishesPartialAndFinalResults()
    {
        const Installations installed(m_backend.get(), m_factory.get(), m_authorization.get());
        SpeechRecognizer recognizer;
        recognizer.setOnTranscriptUpdate(collectTranscripts());

        recognizer.beginTranscription();
        QVERIFY(waitForRecognition());
        // Valid after waitForRecognition() has succeeded: before the start has run, the factory
        // may have made no input and back() would have nothing to return.
        const std::shared_ptr<FakeAudioInput> input = m_factory->audioInputs.back();
        QCOMPARE(input->tapBufferSize(), 1024u);
        QCOMPARE(input->tapFormat(), input->inputFormat());
        QVERIFY(input->isPrepared());
        QVERIFY(m_backend->latestRequest()->shouldReportPartialResults());
        const std::optional<PcmBuffer> recorded = PcmBuffer::create(input->inputFormat(), 1024);
        QVERIFY(input->deliver(*recorded, AudioTime::atSampleTime(0, 44100)));
        // The second buffer is stamped 1024, directly behind the 1024 frames that began at 0. Both
        // must reach the request, hence the count of two below.
        QVERIFY(input->deliver(*recorded, AudioTime::atSampleTime(1024, 44100)));
        QCOMPARE(m_backend->latestRequest()->appendedBufferCount(), 2);

        m_backend->deliverResult(QStringLiteral("open"), false);
        QVERIFY(waitForTranscripts(QStringList{QStringLiteral("open")}));
        // A partial result leaves the engine recording; the final one below stops it and takes the
        // tap off.
        QVERIFY(input->isRunning());
        m_backend->deliverResult(QStringLiteral("open the window"), true);
        // m_received accumulates, so the partial text is still expected in front of the final one.
        QVERIFY(waitForTranscripts(QStringList{QStringLiteral("open"), QStringLiteral("open the window")}));
        QCOMPARE(recognizer.transcript(), QStringLiteral("open the window"));
        QVERIFY(!input->isRunning());
        QVERIFY(!input->hasTap());
    }

    void recognitionErrorStopsTheEngineSilently()
    {
        const Installations installed(m_backend.get(), m_factory.get(), m_authorization.get());
        SpeechRecognizer recognizer;
        recognizer.setOnTranscriptUpdate(collectTranscripts());
        recognizer.beginTranscription();
        QVERIFY(waitForRecognition());

        m_backend->deliverError(QStringLiteral("decoder failed"));

        // Checked without a wait: the engine must have stopped by the time deliverError() returns.
        QVERIFY(!m_factory->audioInputs.back()->isRunning());
        runPostedWork();
        // Read before fence(), which publishes an empty text of its own and would blur this check.
        QCOMPARE(recognizer.transcript(), QString());
        QVERIFY(fence(recognizer));
        QVERIFY(m_received.isEmpty());
    }

    void endTranscriptionBeforeAnyResultPublishesNothing()
    {
        const Installations installed(m_backend.get(), m_factory.get(), m_authorization.get());
        SpeechRecognizer recognizer;
        recognizer.setOnTranscriptUpdate(collectTranscripts());
        recognizer.endTranscription(); // while idle: nothing changes
        recognizer.beginTranscription();
        QVERIFY(waitForRecognition());

        recognizer.endTranscription();
        // The end is carried out on the executor, so the cancelled count and the engine's state
        // can be trusted once the fence has passed. A count of one also shows that the earlier
        // call, made while idle, cancelled nothing.
        QVERIFY(fence(recognizer)); // behind the end on the executor
        QCOMPARE(m_backend->cancelledCount(), 1);
        QVERIFY(!m_factory->audioInputs.back()->isRunning());
        // A result that comes in after the cancellation must be dropped, even a final one.
        m_backend->deliverResult(QStringLiteral("too late"), true);
        QVERIFY(fence(recognizer));
        QVERIFY(m_received.isEmpty());
    }

    void startFailuresArePublishedAsNotices_data()
    {
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("startFailure");
        QTest::addColumn<QString>("expectedNotice");

        QTest::newRow("recognizer unavailable") << false << QString() << notice(Error::recognizerIsUnavailable);
        // The engine's own error text takes the place of a fixed message between the brackets.
        QTest::newRow("engine cannot start") << true << "Connection refused" << "<< Connection refused >>";
    }

    void startFailuresArePublishedAsNotices()
    {
        QFETCH(bool, available);
        QFETCH(QString, startFailure);
        QFETCH(QString, expectedNotice);

        m_backend->setAvailable(available);
        // Set before the recognizer starts. The text is captured by value because the factory
        // keeps this closure after the test function and its locals are gone.
        if (!startFailure.isEmpty())
            m_factory->prepareAudioInput = [startFailure](FakeAudioInput &input) { input.failStart(startFailure); };
        const Installations installed(m_backend.get(), m_factory.get(), m_authorization.get());
        SpeechRecognizer recognizer;
        recognizer.setOnTranscriptUpdate(collectTranscripts());

        recognizer.beginTranscription();

        QVERIFY(waitForTranscripts(QStringList{expectedNotice}));
        // Both failures come before recognition: the backend must not have been given a task.
        QCOMPARE(m_backend->recognitionCount(), 0);
    }

private:
    SpeechRecognizer::TranscriptCallback collectTranscripts()
    {
        // Appends before it emits, so that a waiter woken by the signal finds the new text in the
        // list.
        return [this](const QString &text) {
            m_received.append(text);
            emit transcriptReceived();
        };
    }

    bool waitForTranscripts(const QStringList &expected)
    {
        // Compares the whole list in order, so an unexpected text ahead of the awaited ones makes
        // the wait fail. A text that arrives after the match goes unnoticed here.
        return waitForSignalUntil(this, &SpeechRecognizerTest::transcriptReceived, [&] { return m_received == expected; });
    }

    bool waitForRecognition()
    {
        // The exact count of one fits because each test has a new backend and starts a single
        // recognition.
        return waitForSignalUntil(m_backend.get(), &FakeSpeechRecognizerBackend::recognitionStarted,
                                  [&] { return m_backend->recognitionCount() == 1; });
    }

    // Runs what was posted to the GUI thread before this call, where publications make their first hop.
    static void runPostedWork()
    {
        QEventLoop loop;
        // Must be queued: a quit() called before exec() has no effect, and the loop would then not
        // end.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        loop.exec();
    }

    // Waits until whatever the recognizer published or queued on its executor so far has reached the
    // callback. A callback of its own is set behind their hand-over on the executor, and the
    // publication that calls it comes back behind theirs; the collecting callback then returns.
    bool fence(SpeechRecognizer &recognizer)
    {
        // Earlier publications have to make their first hop before the callback is exchanged;
        // otherwise they could end up at the fence's callback and be lost to m_received.
        runPostedWork();
        QSignalSpy reached(this, &SpeechRecognizerTest::fenceReached);
        recognizer.setOnTranscriptUpdate([this](const QString &) { emit fenceReached(); });
        // Since this publishes an empty text, tests that check transcript() do so before they
        // fence.
        recognizer.publishTranscript(QString());
        // Runs the event loop meanwhile, which the publication needs to come back. After five
        // seconds without the signal the fence reports failure.
        const bool passed = reached.wait(5000);
        recognizer.setOnTranscriptUpdate(collectTranscripts());
        return passed;
    }

    // Holds the three services in place for one scope. It keeps raw pointers to the fixture's
    // fakes, and is declared ahead of the recognizer so that it is destroyed after it. The backend
    // may be null, which stands for a system without a recognizer.
    struct Installations
    {
        Installations(SpeechRecognizerBackend *backend, MediaFactory *factory, CaptureDeviceAuthorization *authorization)
            : backend(backend), factory(factory), authorization(authorization)
        {
        }
        PlatformService<SpeechRecognizerBackend>::Installation backend;
        PlatformService<MediaFactory>::Installation factory;
        PlatformService<CaptureDeviceAuthorization>::Installation authorization;
    };

    std::unique_ptr<FakeSpeechRecognizerBackend> m_backend;
    std::unique_ptr<FakeMediaFactory> m_factory;
    std::unique_ptr<ScriptedCaptureAuthorization> m_authorization;
    // Texts in the order of their arrival. Cleared by init(), and left alone by the fence's own
    // publication.
    QStringList m_received;
};

QTEST_GUILESS_MAIN(SpeechRecognizerTest)
#include "tst_speechrecognizer.moc"
