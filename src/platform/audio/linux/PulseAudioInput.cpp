/*
 * Turns the record stream's interleaved chunks into deinterleaved tap buffers of a fixed size.
 * installTap() creates the buffer, start() opens the stream in that buffer's format, and deliver()
 * fills it on the stream's callback thread, calling the tap each time it is full. m_tapMutex
 * guards what deliver() shares with the other methods. It must not be held while the stream is
 * started or stopped, since those calls need the mainloop lock that the callback thread holds when
 * it waits for this mutex.
 */
#include "platform/audio/linux/PulseAudioInput.h"

#include "diagnostics/TextError.h"

PulseAudioInput::PulseAudioInput() : m_stream(PulseRecordStream::defaultSource, QByteArrayLiteral("Microphone"))
{
}

PcmFormat PulseAudioInput::inputFormat()
{
    // Asked of the server once and then kept, so a later change of the default source does not
    // show here.
    if (!m_inputFormat)
        m_inputFormat = m_stream.deviceFormat();
    return *m_inputFormat;
}

void PulseAudioInput::installTap(uint32_t bufferSize, const PcmFormat &format, TapBlock block)
{
    std::lock_guard lock(m_tapMutex);
    // The tap always hands out the standard layout at the input's rate and channels.
    m_pending = PcmBuffer::create(PcmFormat::standard(format.sampleRate, format.channelCount), bufferSize);
    if (!m_pending || bufferSize == 0)
        throw TextError(QStringLiteral("unusable tap format"));
    m_tap = std::move(block);
}

void PulseAudioInput::removeTap()
{
    std::lock_guard lock(m_tapMutex);
    // The buffer stays, so deliver() goes on filling and emptying it and the sample time keeps
    // counting without a tap.
    m_tap = nullptr;
}

void PulseAudioInput::setFailureHandler(FailureBlock block)
{
    std::lock_guard lock(m_tapMutex);
    m_failureHandler = std::move(block);
}

void PulseAudioInput::prepare()
{
    inputFormat();
}

void PulseAudioInput::start()
{
    const PcmFormat fallback = inputFormat();
    PcmFormat format;
    {
        std::lock_guard lock(m_tapMutex);
        if (m_pending)
            m_pending->setFrameLength(0);
        // The tap's format decides what the server is asked to deliver; the device's own format is
        // used just when no tap was ever installed.
        format = m_pending ? m_pending->format() : fallback;
        m_streamFormat = format;
        m_sampleTime = 0;
    }
    m_stream.start(
        format, [this](const float *data, uint32_t frames, uint64_t hostTime) { deliver(data, frames, hostTime); },
        [this](const QByteArray &error) {
            // Copied out so that the handler runs without the mutex and can change the tap or the
            // handler.
            FailureBlock handler;
            {
                std::lock_guard lock(m_tapMutex);
                handler = m_failureHandler;
            }
            if (handler)
                handler(QString::fromUtf8(error));
        });
}

void PulseAudioInput::stop()
{
    // Frames in a partly filled buffer are not handed out; the next start() discards them.
    m_stream.stop();
}

void PulseAudioInput::deliver(const float *interleaved, uint32_t frameCount, uint64_t hostTime)
{
    std::lock_guard lock(m_tapMutex);
    // A tap installed while running in another format waits for the next start.
    if (!m_pending || !(m_pending->format() == m_streamFormat))
        return;
    PcmBuffer &pending = *m_pending;
    const int channels = pending.format().channelCount;
    const double rate = pending.format().sampleRate;
    uint32_t consumed = 0;
    while (consumed < frameCount) {
        // An empty buffer takes the time of the first frame put in it. With 1024-frame buffers and
        // 960-frame chunks at 48000 Hz, the second chunk gives 64 frames to the first buffer, so
        // the next one starts 64 / 48000 s, about 1.33 ms, after that chunk's time.
        if (pending.frameLength() == 0)
            m_pendingHostTime = hostTime + uint64_t(double(consumed) * 1e9 / rate);
        const uint32_t length = pending.frameLength();
        const uint32_t take = std::min(frameCount - consumed, pending.frameCapacity() - length);
        for (int c = 0; c < channels; ++c) {
            float *target = pending.floatChannelData(c) + length;
            // Channel c starts at the c-th sample of the first unused frame: with stereo and 64
            // frames consumed, channel 1 begins at index 129.
            const float *source = interleaved + size_t(consumed) * size_t(channels) + size_t(c);
            for (uint32_t f = 0; f < take; ++f)
                target[f] = source[size_t(f) * size_t(channels)];
        }
        pending.setFrameLength(length + take);
        consumed += take;
        if (pending.frameLength() == pending.frameCapacity()) {
            // Called with m_tapMutex held, so the tap must not install or remove a tap. The buffer
            // is emptied and refilled after it returns.
            if (m_tap)
                m_tap(pending, AudioTime::atHostTime(m_pendingHostTime, m_sampleTime, rate));
            // Counts whole buffers, so successive taps of 1024 frames get sample times 0, 1024 and
            // 2048.
            m_sampleTime += pending.frameLength();
            pending.setFrameLength(0);
        }
    }
}
