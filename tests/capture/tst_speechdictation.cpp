/*
 * Checks PocketSphinxRecognizerBackend against synthesized speech. initTestCase() writes one WAV
 * file of the phrase, which both tests then read. One test appends its samples to a request and
 * waits on a future for the final text. The other plays the file into a sink that the microphone
 * records, and follows the transcripts a SpeechRecognizer publishes. A skip or failure in
 * initTestCase() keeps both tests from running, so they can rely on the file being there.
 */
#include "SpokenPhrase.h"
#include "capture/SpeechRecognizer.h"
#include "base/PlatformService.h"
#include "platform/mediafiles/linux/LinuxMediaFactory.h"
#include "platform/speech/linux/PocketSphinxRecognizerBackend.h"
#include "platform/audio/linux/PulseCaptureDeviceAuthorization.h"

#include "SignalWait.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <future>

namespace {

const QString phrase = QStringLiteral("what is the weather today");

} // namespace

// PocketSphinx with the installed model, fed flite's speech: directly, and through the test
// desktop's microphone.
class SpeechDictationTest : public QObject
{
    Q_OBJECT

signals:
    void transcriptReceived();

private slots:
    void initTestCase()
    {
        if (!m_backend.isAvailable())
            QSKIP("the PocketSphinx US-English model is not installed");
        QVERIFY(m_directory.isValid());
        m_wavPath = m_directory.filePath(QStringLiteral("phrase.wav"));
        QVERIFY2(SpokenPhrase::synthesize(phrase, m_wavPath), "flite could not speak the phrase");
    }

    // The same phrase once, or twice with a long pause in between: the pause does not end the
    // recognition, the final transcript holds both utterances.
    void recognizesBufferedSpeech_data()
    {
        QTest::addColumn<int>("repetitions");
        QTest::newRow("once") << 1;
        QTest::newRow("twice, with a pause") << 2;
    }

    void recognizesBufferedSpeech()
    {
        QFETCH(int, repetitions);
        // The request is filled and closed before a task exists, so this relies on it holding its
        // buffers until the backend reads them.
        auto request = std::make_shared<SpeechAudioBufferRecognitionRequest>();
        request->setShouldReportPartialResults(true);
        for (int repetition = 0; repetition < repetitions; ++repetition) {
            for (const PcmBuffer &buffer : SpokenPhrase::toBuffers(SpokenPhrase::readWav(m_wavPath), 1024, 1.0))
                request->appendAudioPcmBuffer(buffer);
        }
        request->endAudio();

        // Answered once per recognition: a second set_value() would throw, so the backend may
        // report one error or one final result, not both.
        std::promise<QString> finalTranscript;
        std::atomic<int> partials = 0;
        const std::shared_ptr<SpeechRecognitionTask> task = m_backend.recognitionTask(
            request, [&](const std::optional<SpeechRecognizerBackend::Result> &result, const std::optional<QString> &error) {
                // The error is looked at first because the result is dereferenced without a check:
                // a call without an error has to carry a result.
                if (error)
                    finalTranscript.set_value(QStringLiteral("error: ") + *error);
                else if (result->isFinal)
                    finalTranscript.set_value(result->formattedString);
                else
                    ++partials;
            });
        // wait_for() blocks this thread without running its event loop, so the answer can't depend
        // on events delivered here.
        std::future<QString> answer = finalTranscript.get_future();
        QCOMPARE(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        const QString transcript = answer.get();
        // With two repetitions each word must occur exactly twice; a count of one would mean that
        // recognition stopped at the pause.
        QVERIFY2(transcript.count(QLatin1String("weather")) == repetitions && transcript.count(QLatin1String("today")) == repetitions,
                 qPrintable(transcript));
        QVERIFY(partials > 0);
    }

    void dictatesFromTheMicrophone()
    {
        LinuxMediaFactory factory;
        PulseCaptureDeviceAuthorization authorization;
        if (authorization.audioAuthorizationStatus() != CaptureDeviceAuthorization::Status::authorized)
            QSKIP("no PulseAudio microphone in this session");
        // The installed objects are declared above their installations and the recognizer below
        // them, so the recognizer is destroyed first, while its services are still in place.
        const PlatformService<SpeechRecognizerBackend>::Installation backend(&m_backend);
        const PlatformService<MediaFactory>::Installation media(&factory);
        const PlatformService<CaptureDeviceAuthorization>::Installation microphone(&authorization);

        SpeechRecognizer recognizer;
        QStringList transcripts;
        recognizer.setOnTranscriptUpdate([&](const QString &text) {
            transcripts.append(text);
            emit transcriptReceived();
        });
        recognizer.beginTranscription();
        // A publication of its own comes back behind the start on the recognizer's executor, and
        // the start returns once the microphone's stream records.
        recognizer.publishTranscript(QString());
        // The text that ends this wait is the empty one published above: the list then holds one
        // entry, which also makes the later call to last() valid.
        QVERIFY(waitForSignalUntil(this, &SpeechDictationTest::transcriptReceived, [&] { return !transcripts.isEmpty(); }));

        // The test desktop's microphone records what is played into the "micfeed" sink.
        QProcess player;
        player.start(QStringLiteral("paplay"), {QStringLiteral("--device=micfeed"), m_wavPath});
        QVERIFY(player.waitForStarted());
        // The waits follow the order of the spoken words: "weather" comes before "today" in the
        // phrase, so partial results can satisfy them one after the other.
        QVERIFY(waitForSignalUntil(
            this, &SpeechDictationTest::transcriptReceived, [&] { return recognizer.transcript().contains(QLatin1String("weather")); },
            20000));
        QVERIFY(waitForSignalUntil(
            this, &SpeechDictationTest::transcriptReceived, [&] { return transcripts.last().contains(QLatin1String("today")); }, 20000));
        QVERIFY(player.waitForFinished(10000));
        recognizer.endTranscription();
    }

private:
    PocketSphinxRecognizerBackend m_backend;
    // Deletes its directory when the test object goes, so the WAV file stays readable for both
    // tests.
    QTemporaryDir m_directory;
    QString m_wavPath;
};

QTEST_GUILESS_MAIN(SpeechDictationTest)
#include "tst_speechdictation.moc"
