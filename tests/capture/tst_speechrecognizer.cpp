#include "capture/SpeechRecognizer.h"
#include "diagnostics/TextError.h"
#include "platform/CaptureDeviceAuthorization.h"
#include "platform/MediaFactory.h"
#include "platform/PlatformService.h"
#include "platform/fake/FakeSpeechRecognizerBackend.h"

#include <QTest>

#include <atomic>
#include <mutex>

namespace {

// A microphone whose tap the test drives.
class ScriptedAudioInput : public AudioInput
{
public:
    PcmFormat inputFormat() override { return PcmFormat::standard(16000, 1); }
    void installTap(uint32_t bufferSize, const PcmFormat &, TapBlock block) override
    {
        std::lock_guard lock(mutex);
        tapBufferSize = bufferSize;
        tap = std::move(block);
    }
    void removeTap() override
    {
        std::lock_guard lock(mutex);
        tap = nullptr;
    }
    void prepare() override {}
    void start() override
    {
        if (startFailure)
            throw TextError(*startFailure);
        running = true;
    }
    void stop() override { running = false; }

    void record()
    {
        std::lock_guard lock(mutex);
        if (!tap || !running)
            return;
        std::optional<PcmBuffer> buffer = PcmBuffer::create(inputFormat(), tapBufferSize);
        buffer->setFrameLength(tapBufferSize);
        tap(*buffer, AudioTime::atSampleTime(0, 16000));
    }

    bool hasTap()
    {
        std::lock_guard lock(mutex);
        return bool(tap);
    }

    std::optional<QString> startFailure;
    std::atomic<bool> running = false;
    uint32_t tapBufferSize = 0;

private:
    std::mutex mutex;
    TapBlock tap;
};

class ScriptedMediaFactory : public MediaFactory
{
public:
    std::shared_ptr<AssetWriter> makeAssetWriter(const QString &) override { return nullptr; }
    std::shared_ptr<AssetWriterInput> makeWriterInput(const AssetWriterInput::Settings &) override { return nullptr; }
    std::shared_ptr<AssetReader> makeAssetReader(const QString &) override { return nullptr; }
    std::shared_ptr<AudioInput> makeAudioInput() override
    {
        std::lock_guard lock(mutex);
        auto input = std::make_shared<ScriptedAudioInput>();
        input->startFailure = startFailure;
        inputs.push_back(input);
        return input;
    }
    std::shared_ptr<OfflineMixer> makeOfflineMixer() override { return nullptr; }
    std::shared_ptr<SystemAudioSource> makeSystemAudioSource() override { return nullptr; }

    std::shared_ptr<ScriptedAudioInput> latestInput()
    {
        std::lock_guard lock(mutex);
        return inputs.empty() ? nullptr : inputs.back();
    }

    std::optional<QString> startFailure;

private:
    std::mutex mutex;
    std::vector<std::shared_ptr<ScriptedAudioInput>> inputs;
};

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
        m_factory = std::make_unique<ScriptedMediaFactory>();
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
        const std::shared_ptr<ScriptedAudioInput> input = m_factory->latestInput();
        QCOMPARE(input->tapBufferSize, 1024u);
        QVERIFY(m_backend->latestRequest()->shouldReportPartialResults());
        input->record();
        input->record();
        QCOMPARE(m_backend->latestRequest()->appendedBufferCount(), 2);

        m_backend->deliverResult(QStringLiteral("open"), false);
        QTRY_COMPARE(m_received, QStringList{QStringLiteral("open")});
        QVERIFY(input->running);
        m_backend->deliverResult(QStringLiteral("open the window"), true);
        QTRY_COMPARE(m_received, (QStringList{QStringLiteral("open"), QStringLiteral("open the window")}));
        QCOMPARE(recognizer.transcript(), QStringLiteral("open the window"));
        QVERIFY(!input->running);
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

        QVERIFY(!m_factory->latestInput()->running);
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
        QVERIFY(!m_factory->latestInput()->running);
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
            m_factory->startFailure = startFailure;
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
    std::unique_ptr<ScriptedMediaFactory> m_factory;
    std::unique_ptr<ScriptedCaptureAuthorization> m_authorization;
    QStringList m_received;
};

QTEST_GUILESS_MAIN(SpeechRecognizerTest)
#include "tst_speechrecognizer.moc"
