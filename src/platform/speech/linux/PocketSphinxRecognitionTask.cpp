/*
 * Runs one PocketSphinx recognition on a worker thread that starts in the constructor. The thread
 * loads the model, then loops: take a buffer, resample it, feed the decoder, and report a partial
 * transcript if the request wants them. The decoder works on one utterance at a time, so finished
 * utterances are collected and joined with the current one. The loop ends when the request is
 * finished, which yields a final result, on a decoder error, or on cancellation, which reports
 * nothing more.
 */
#include "platform/speech/linux/PocketSphinxRecognitionTask.h"

#include <pocketsphinx.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <QStringList>

#include <memory>
#include <vector>

namespace {

constexpr int decoderSampleRate = 16000;
// Also bounds how long a cancellation goes unnoticed while no audio arrives.
constexpr auto bufferWait = std::chrono::milliseconds(100);

struct DecoderDeleter
{
    void operator()(ps_decoder_t *decoder) const { ps_free(decoder); }
};
using Decoder = std::unique_ptr<ps_decoder_t, DecoderDeleter>;

Decoder makeDecoder(const PocketSphinxRecognizerBackend::Model &model)
{
    // Named arrays, because the constData() pointers must stay valid until cmd_ln_init has read
    // them.
    const QByteArray acousticModel = model.acousticModel.toLocal8Bit();
    const QByteArray languageModel = model.languageModel.toLocal8Bit();
    const QByteArray dictionary = model.dictionary.toLocal8Bit();
    cmd_ln_t *config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", acousticModel.constData(), "-lm", languageModel.constData(),
                                   "-dict", dictionary.constData(), "-logfn", "/dev/null", nullptr);
    if (!config)
        return nullptr;
    Decoder decoder(ps_init(config));
    cmd_ln_free_r(config); // the decoder keeps its own reference
    return decoder;
}

// Any PCM buffer to the decoder's 16-bit mono at 16 kHz.
class DecoderInputConverter
{
public:
    ~DecoderInputConverter() { swr_free(&m_context); }

    // The returned reference is to a member that the next call overwrites, so use the samples
    // before converting again.
    const std::vector<int16_t> &convert(const PcmBuffer &buffer)
    {
        m_output.clear();
        if (!(buffer.format() == m_format) && !configure(buffer.format()))
            return m_output;
        const int inputFrames = int(buffer.frameLength());
        // An upper bound that includes samples the resampler still holds from earlier calls. For
        // example, 480 frames at 48 kHz become about 160 samples at 16 kHz; the vector is cut to
        // the real count after the conversion.
        m_output.resize(size_t(swr_get_out_samples(m_context, inputFrames)));
        // swr_convert reads one pointer per channel for planar formats and a single one for
        // interleaved formats.
        std::vector<const uint8_t *> planes;
        for (int index = 0; index < buffer.bufferCount(); ++index)
            planes.push_back(reinterpret_cast<const uint8_t *>(buffer.bufferData(index)));
        uint8_t *output = reinterpret_cast<uint8_t *>(m_output.data());
        const int converted = swr_convert(m_context, &output, int(m_output.size()), planes.data(), inputFrames);
        // A negative count is an error code; it becomes an empty result, which run() skips.
        m_output.resize(size_t(std::max(converted, 0)));
        return m_output;
    }

private:
    bool configure(const PcmFormat &format)
    {
        swr_free(&m_context);
        m_format = format;
        if (!format.isValid())
            return false;
        AVSampleFormat sampleFormat;
        if (format.sampleType == PcmFormat::SampleType::float32)
            sampleFormat = format.interleaved ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_FLTP;
        else
            sampleFormat = format.interleaved ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_S16P;
        AVChannelLayout inputLayout;
        av_channel_layout_default(&inputLayout, format.channelCount);
        AVChannelLayout outputLayout = AV_CHANNEL_LAYOUT_MONO;
        const int status = swr_alloc_set_opts2(&m_context, &outputLayout, AV_SAMPLE_FMT_S16, decoderSampleRate, &inputLayout, sampleFormat,
                                               int(format.sampleRate), 0, nullptr);
        av_channel_layout_uninit(&inputLayout);
        if (status < 0 || swr_init(m_context) < 0) {
            swr_free(&m_context);
            return false;
        }
        return true;
    }

    SwrContext *m_context = nullptr;
    PcmFormat m_format;
    std::vector<int16_t> m_output;
};

QString hypothesis(ps_decoder_t *decoder)
{
    int32 score = 0;
    const char *text = ps_get_hyp(decoder, &score);
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

// The thread starts inside the initializer list and run() uses the other members at once, so
// m_thread must stay the last member declared.
PocketSphinxRecognitionTask::PocketSphinxRecognitionTask(PocketSphinxRecognizerBackend::Model model,
                                                         std::shared_ptr<SpeechAudioBufferRecognitionRequest> request,
                                                         SpeechRecognizerBackend::ResultHandler resultHandler)
    : m_model(std::move(model)), m_request(std::move(request)), m_resultHandler(std::move(resultHandler)), m_thread([this] { run(); })
{
}

PocketSphinxRecognitionTask::~PocketSphinxRecognitionTask()
{
    cancel();
}

void PocketSphinxRecognitionTask::cancel()
{
    m_cancelled = true;
    // The handler may call cancel() from the recognition thread, and a thread cannot join itself;
    // there the flag alone ends the loop. From another thread this waits for a running handler, so
    // the caller must not hold a lock the handler needs.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void PocketSphinxRecognitionTask::run()
{
    // Loaded here and not in the constructor, so the caller does not wait for the model and a
    // failure arrives through the handler.
    const Decoder decoder = makeDecoder(m_model);
    if (!decoder) {
        if (!m_cancelled)
            m_resultHandler(std::nullopt, QStringLiteral("The speech model could not be loaded"));
        return;
    }
    if (ps_start_utt(decoder.get()) < 0) {
        if (!m_cancelled)
            m_resultHandler(std::nullopt, QStringLiteral("The speech decoder could not start"));
        return;
    }
    DecoderInputConverter converter;
    // Each pause after speech closes an utterance; the transcript is every utterance so far.
    QStringList settled;
    bool heardSpeech = false;
    QString lastTranscript;
    // With "hello there" settled and "how are" in progress, this gives "hello there how are".
    const auto transcript = [&] {
        QStringList words = settled;
        if (const QString current = hypothesis(decoder.get()); !current.isEmpty())
            words.append(current);
        return words.join(u' ');
    };
    while (!m_cancelled) {
        const std::optional<PcmBuffer> buffer = m_request->takeBuffer(bufferWait);
        // No buffer means either a timeout or the end of the audio. Only isFinished() tells them
        // apart; after a timeout the loop checks for cancellation and waits again.
        if (!buffer) {
            if (m_request->isFinished())
                break;
            continue;
        }
        const std::vector<int16_t> &samples = converter.convert(*buffer);
        if (samples.empty())
            continue;
        // The two FALSE flags ask for recognition right away and say that these samples are only
        // part of an utterance.
        if (ps_process_raw(decoder.get(), samples.data(), samples.size(), FALSE, FALSE) < 0) {
            if (!m_cancelled)
                m_resultHandler(std::nullopt, QStringLiteral("The speech decoder failed"));
            return;
        }
        const bool inSpeech = ps_get_in_speech(decoder.get());
        // Only the change from speech to silence closes an utterance. For silence, speech, speech,
        // silence that is at the fourth buffer; the leading silence closes nothing.
        if (heardSpeech && !inSpeech) {
            // Ending the utterance completes its hypothesis, so it is read afterwards, and a new
            // utterance must be started before more samples go in.
            ps_end_utt(decoder.get());
            if (const QString utterance = hypothesis(decoder.get()); !utterance.isEmpty())
                settled.append(utterance);
            if (ps_start_utt(decoder.get()) < 0) {
                if (!m_cancelled)
                    m_resultHandler(std::nullopt, QStringLiteral("The speech decoder could not start"));
                return;
            }
        }
        heardSpeech = inSpeech;
        if (m_request->shouldReportPartialResults()) {
            const QString current = transcript();
            // Many buffers leave the hypothesis unchanged; those are not reported again.
            if (!current.isEmpty() && current != lastTranscript && !m_cancelled) {
                lastTranscript = current;
                m_resultHandler(SpeechRecognizerBackend::Result{current, false}, std::nullopt);
            }
        }
    }
    if (m_cancelled)
        return;
    // The last utterance is still open here. The final result is sent even when its text is empty,
    // so the caller learns that the recognition ended.
    ps_end_utt(decoder.get());
    m_resultHandler(SpeechRecognizerBackend::Result{transcript(), true}, std::nullopt);
}
