// Recognition speed and accuracy of the PocketSphinx backend on 20 phrases spoken by flite's "slt"
// voice: the real-time factor (decoding time over audio duration, one decoding thread) and the
// word error rate over the set.

#include "BenchSupport.h"
#include "SpokenPhrase.h"
#include "platform/speech/linux/PocketSphinxRecognizerBackend.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <future>

namespace {

// wordErrors compares words exactly, so the phrases are lower case, without punctuation and with
// numbers spelled out. A capital or a comma here would count as a recognition error.
const QStringList phrases{
    QStringLiteral("what is the weather today"),
    QStringLiteral("send a message to john"),
    QStringLiteral("show me my calendar"),
    QStringLiteral("what time is it"),
    QStringLiteral("call my mother"),
    QStringLiteral("play some music"),
    QStringLiteral("read my new email"),
    QStringLiteral("set an alarm for seven"),
    QStringLiteral("how far is the airport"),
    QStringLiteral("turn off the lights"),
    QStringLiteral("find a good restaurant"),
    QStringLiteral("what is the capital of france"),
    QStringLiteral("book a meeting for tomorrow"),
    QStringLiteral("remind me to buy milk"),
    QStringLiteral("search the web for news"),
    QStringLiteral("open my documents"),
    QStringLiteral("summarize this page"),
    QStringLiteral("close the window"),
    QStringLiteral("write a short note"),
    QStringLiteral("thank you very much"),
};

// A phrase prepared before the timing starts. The seconds include the silence around the speech,
// because the recognizer has to work through that as well.
struct Spoken
{
    QString text;
    QList<PcmBuffer> buffers;
    double seconds;
};

// Levenshtein distance over words.
int wordErrors(const QStringList &reference, const QStringList &hypothesis)
{
    // Two rows of the distance table are enough. While reference word i is handled, previous[j] is
    // the distance between the first i - 1 reference words and the first j recognized ones; the
    // extra column stands for no recognized words.
    std::vector<int> previous(size_t(hypothesis.size()) + 1), current(previous.size());
    // Against an empty reference, j recognized words are j insertions.
    for (size_t j = 0; j < previous.size(); ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= reference.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= hypothesis.size(); ++j) {
            // The cheapest of three ways to reach this cell: match or replace the word, drop a
            // reference word, or insert a recognized one.
            const int substitution = previous[size_t(j - 1)] + (reference[i - 1] == hypothesis[j - 1] ? 0 : 1);
            current[size_t(j)] = std::min({substitution, previous[size_t(j)] + 1, current[size_t(j - 1)] + 1});
        }
        std::swap(previous, current);
    }
    // The swap has moved the last finished row here. "what time is it" heard as "what time it"
    // gives 1; an empty transcript gives 4, one for each reference word.
    return previous.back();
}

// Queues the audio in full before recognition starts, so the decoder never waits for sound and the
// measured time is its own. Then blocks until the callback delivers the final text.
QString recognize(PocketSphinxRecognizerBackend &backend, const QList<PcmBuffer> &buffers)
{
    auto request = std::make_shared<SpeechAudioBufferRecognitionRequest>();
    for (const PcmBuffer &buffer : buffers)
        request->appendAudioPcmBuffer(buffer);
    request->endAudio();
    std::promise<QString> finalText;
    const auto task = backend.recognitionTask(request, [&](const std::optional<SpeechRecognizerBackend::Result> &result,
                                                           const std::optional<QString> &error) {
        // A failed recognition becomes an empty transcript, which the caller then scores as every
        // word of the phrase missed.
        if (error)
            finalText.set_value(QString());
        else if (result->isFinal)
            finalText.set_value(result->formattedString);
    });
    // This blocks without running an event loop, so the result must not depend on events delivered
    // to this thread.
    return finalText.get_future().get();
}

void BM_RecognizeSpokenPhrases(benchmark::State &state)
{
    PocketSphinxRecognizerBackend backend;
    QTemporaryDir directory;
    if (!backend.isAvailable() || !directory.isValid()) {
        state.SkipWithError("the PocketSphinx model is not installed");
        return;
    }
    std::vector<Spoken> spoken;
    for (const QString &phrase : phrases) {
        // The same file is overwritten for each phrase; its samples are in memory before the next
        // one is spoken.
        const QString path = directory.filePath(QStringLiteral("phrase.wav"));
        if (!SpokenPhrase::synthesize(phrase, path)) {
            state.SkipWithError("flite could not speak the phrases");
            return;
        }
        const std::vector<int16_t> samples = SpokenPhrase::readWav(path);
        constexpr double silence = 0.3;
        // 1.4 s of speech with 0.3 s of silence on either side counts as 2.0 s of audio.
        spoken.push_back({phrase, SpokenPhrase::toBuffers(samples, 1024, silence),
                          double(samples.size()) / SpokenPhrase::sampleRate + 2 * silence});
    }

    // Loading the model is paid once per recognition; measured apart so the factor shows decoding.
    const auto loadStart = std::chrono::steady_clock::now();
    // With no buffers the request ends at once, leaving the fixed cost of a recognition to be
    // timed.
    recognize(backend, {});
    const double loadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - loadStart).count();

    double audioSeconds = 0, decodingSeconds = 0;
    int errors = 0, referenceWords = 0;
    for (auto _ : state) {
        // Cleared in each iteration, so the figures after the loop describe one pass over the set,
        // not a sum of passes.
        audioSeconds = decodingSeconds = 0;
        errors = referenceWords = 0;
        for (const Spoken &phrase : spoken) {
            const auto start = std::chrono::steady_clock::now();
            const QString transcript = recognize(backend, phrase.buffers);
            // A recognition of 0.9 s with a measured load of 0.5 s adds 0.4 s of decoding.
            decodingSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() - loadSeconds;
            audioSeconds += phrase.seconds;
            const QStringList reference = phrase.text.split(u' ', Qt::SkipEmptyParts);
            errors += wordErrors(reference, transcript.split(u' ', Qt::SkipEmptyParts));
            referenceWords += int(reference.size());
            if (state.iterations() == 0)
                std::printf("  %-32s -> %s\n", qPrintable(phrase.text), qPrintable(transcript));
        }
    }
    state.counters["real_time_factor"] = decodingSeconds / audioSeconds;
    // Errors and words are pooled over the set, so longer phrases weigh more than they would in an
    // average of rates. Inserted words count too, which lets the rate exceed 1.
    state.counters["word_error_rate"] = double(errors) / double(referenceWords);
    state.counters["model_load_s"] = loadSeconds;
    std::printf("real-time factor %.3f (target < 0.3), word error rate %.1f%% over %d phrases\n", decodingSeconds / audioSeconds,
                100.0 * errors / referenceWords, int(phrases.size()));
}
BENCHMARK(BM_RecognizeSpokenPhrases)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    return BenchSupport::runBenchmarks(argc, argv);
}
