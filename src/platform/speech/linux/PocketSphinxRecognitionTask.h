#pragma once

#include "platform/speech/SpeechRecognizerBackend.h"
#include "platform/speech/linux/PocketSphinxRecognizerBackend.h"

#include <atomic>
#include <thread>

// One recognition on its own thread: takes the request's buffers, converts them to the decoder's
// 16 kHz mono and reports hypotheses as they change.
class PocketSphinxRecognitionTask final : public SpeechRecognitionTask
{
public:
    PocketSphinxRecognitionTask(PocketSphinxRecognizerBackend::Model model, std::shared_ptr<SpeechAudioBufferRecognitionRequest> request,
                                SpeechRecognizerBackend::ResultHandler resultHandler);
    ~PocketSphinxRecognitionTask() override;

    void cancel() override;

private:
    void run();

    const PocketSphinxRecognizerBackend::Model m_model;
    const std::shared_ptr<SpeechAudioBufferRecognitionRequest> m_request;
    const SpeechRecognizerBackend::ResultHandler m_resultHandler;
    std::atomic<bool> m_cancelled = false;
    std::thread m_thread;
};
