#include "capture/SpeechRecognizer.h"
#include "platform/audio/CaptureDeviceAuthorization.h"
#include "base/PlatformService.h"
#include "platform/mediafiles/fake/FakeMediaFactory.h"
#include "platform/speech/fake/FakeSpeechRecognizerBackend.h"

#include <QTest>

#include <atomic>
#include <mutex>

namespace {

// Answers at once, from whichever thread asks (the recognizer asks from the thread pool).
class ScriptedCaptureAuthorization : public CaptureDeviceAuthorization
{
public:
    Status audioAuthorizationStatus() override { return status; }
    void requestAudioAccess(std::function<void(bool)> completion) override
    {
        ++requests;
        completion(false);
    }

    Status status = Status::authorized;
    std::atomic<int> requests = 0;
};

using Error = SpeechRecognizer::RecognizerError;

QString notice(Error error)
{
    return QStringLiteral("<< ") + SpeechRecognizer::message(error) + QStringLiteral(" >>");
}

} // namespace

class SpeechRecognizerTest : public QObject
{
    Q_OBJECT

private slots:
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
        QTest::newRow("no recognizer") << false << int(Speech::authorized) << int(Microphone::authorized)
                                       << notice(Error::nilRecognizer) << 0;
        QTest::newRow("speech denied") << true << int(Speech::denied) << int(Microphone::authorized)
                                       << notice(Error::notAuthorizedToRecognize) << 0;
        QTest::newRow("speech restricted") << true << int(Speech::restricted) << int(Microphone::denied)
                                           << notice(Error::notAuthorizedToRecognize) << 0;
        QTest::newRow("microphone denied") << true << int(Speech::authorized) << int(Microphone::denied)
                                           << notice(Error::notPermittedToRecord) << 0;
        QTest::newRow("microphone restricted") << true << int(Speech::authorized) << int(Microphone::restricted)
                                               << notice(Error::notPermittedToRecord) << 0;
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
        const Installations installed(hasBackend ? m_backend.get() : nullptr, m_factory.get(), m_authorization.get());
        {
            SpeechRecognizer recognizer;
            recognizer.setOnTranscriptUpdate([this](const QString &text) { m_received.append(text); });
            if (expectedNotice.isEmpty()) {
                QTRY_COMPARE(m_backend->authorizationRequestCount(), 1);
                QTest::qWait(50);
                QVERIFY(m_received.isEmpty());
            } else {
                QTRY_COMPARE(m_received, QStringList{expectedNotice});
                QCOMPARE(recognizer.transcript(), expectedNotice);
            }
        }
        QCOMPARE(m_authorization->requests.load(), expectedAccessRequests);
    }

    void noticeBeforeTheCallbackIsSetReachesTheTranscriptOnly()
    {
        m_backend->setAuthorizationStatus(SpeechRecognizerBackend::AuthorizationStatus::denied);
        const Installations installed(m_backend.get(), m_factory.get(), m_authorization.get());
        SpeechRecognizer recognizer;
        QTRY_COMPARE(recognizer.transcript(), notice(Error::notAuthorizedToRecognize));
        recognizer.setOnTranscriptUpdate([this](const QString &text) { m_received.append(text); });
        QTest::qWait(50);
        QVERIFY(m_received.isEmpty());
    }

    void publishesPartialAndFinalResults()
    {
        const Installations installed(m_backend.get(), m_factory.get(), m_authorization.get());
        SpeechRecognizer recognizer;
        recognizer.setOnTranscriptUpdate([this](const QString &text) { m_received.append(text); });

        recognizer.beginTranscription();
        QTRY_COMPARE(m_backend->recognitionCount(), 1);
        const std::shared_ptr<FakeAudioInput> input = m_factory->audioInputs.back();
        QCOMPARE(input->tapBufferSize(), 1024u);
        QCOMPARE(input->tapFormat(), input->inputFormat());
        QVERIFY(input->isPrepared());
        QVERIFY(m_backend->latestRequest()->shouldReportPartialResults());
        const std::optional<PcmBuffer> recorded = PcmBuffer::create(input->inputFormat(), 1024);
        QVERIFY(input->deliver(*recorded, AudioTime::atSampleTime(0, 44100)));
        QVERIFY(input->deliver(*recorded, AudioTime::atSampleTime(1024, 44100)));
        QCOMPARE(m_backend->latestRequest()->appendedBufferCount(), 2);

        m_backend->deliverResult(QStringLiteral("open"), false);
        QTRY_COMPARE(m_received, QStringList{QStringLiteral("open")});
        QVERIFY(input->isRunning());
        m_backend->deliverResult(QStringLiteral("open the window"), true);
        QTRY_COMPARE(m_received, (QStringList{QStringLiteral("open"), QStringLiteral("open the window")}));
        QCOMPARE(recognizer.transcript(), QStringLiteral("open the window"));
        QVERIFY(!input->isRunning());
        QVERIFY(!input->hasTap());
    }

    void recognitionErrorStopsTheEngineSilently()
    {
        const Installations installed(m_backend.get(), m_factory.get(), m_authorization.get());
        SpeechRecognizer recognizer;
        recognizer.setOnTranscriptUpdate([this](const QString &text) { m_received.append(text); });
        recognizer.beginTranscription();
        QTRY_COMPARE(m_backend->recognitionCount(), 1);

        m_backend->deliverError(QStringLiteral("decoder failed"));

        QVERIFY(!m_factory->audioInputs.back()->isRunning());
        QTest::qWait(50);
        QVERIFY(m_received.isEmpty());
        QCOMPARE(recognizer.transcript(), QString());
    }

    void endTranscriptionBeforeAnyResultPublishesNothing()
    {
        const Installations installed(m_backend.get(), m_factory.get(), m_authorization.get());
        SpeechRecognizer recognizer;
        recognizer.setOnTranscriptUpdate([this](const QString &text) { m_received.append(text); });
        recognizer.endTranscription(); // while idle: nothing changes
        recognizer.beginTranscription();
        QTRY_COMPARE(m_backend->recognitionCount(), 1);

        recognizer.endTranscription();
        QTRY_COMPARE(m_backend->cancelledCount(), 1);
        QVERIFY(!m_factory->audioInputs.back()->isRunning());
        m_backend->deliverResult(QStringLiteral("too late"), true);
        QTest::qWait(50);
        QVERIFY(m_received.isEmpty());
    }

    void startFailuresArePublishedAsNotices_data()
    {
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("startFailure");
        QTest::addColumn<QString>("expectedNotice");

        QTest::newRow("recognizer unavailable") << false << QString() << notice(Error::recognizerIsUnavailable);
        QTest::newRow("engine cannot start") << true << "Connection refused" << "<< Connection refused >>";
    }

    void startFailuresArePublishedAsNotices()
    {
        QFETCH(bool, available);
        QFETCH(QString, startFailure);
        QFETCH(QString, expectedNotice);

        m_backend->setAvailable(available);
        if (!startFailure.isEmpty())
            m_factory->prepareAudioInput = [startFailure](FakeAudioInput &input) { input.failStart(startFailure); };
        const Installations installed(m_backend.get(), m_factory.get(), m_authorization.get());
        SpeechRecognizer recognizer;
        recognizer.setOnTranscriptUpdate([this](const QString &text) { m_received.append(text); });

        recognizer.beginTranscription();

        QTRY_COMPARE(m_received, QStringList{expectedNotice});
        QCOMPARE(m_backend->recognitionCount(), 0);
    }

private:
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
    QStringList m_received;
};

QTEST_GUILESS_MAIN(SpeechRecognizerTest)
#include "tst_speechrecognizer.moc"
