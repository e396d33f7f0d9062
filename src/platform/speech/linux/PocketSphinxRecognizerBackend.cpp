/*
 * Ties recognition to three model paths: availability is whether they exist on disk, and
 * authorization follows from availability. Starting a recognition hands a copy of the paths to a
 * new task, which loads the model on its own thread.
 */
#include "platform/speech/linux/PocketSphinxRecognizerBackend.h"

#include "platform/speech/linux/PocketSphinxRecognitionTask.h"

#include <QFileInfo>

PocketSphinxRecognizerBackend::Model PocketSphinxRecognizerBackend::Model::installed()
{
    const QString root = QStringLiteral("/usr/share/pocketsphinx/model/en-us/");
    return {root + QStringLiteral("en-us"), root + QStringLiteral("en-us.lm.bin"), root + QStringLiteral("cmudict-en-us.dict")};
}

PocketSphinxRecognizerBackend::PocketSphinxRecognizerBackend(Model model) : m_model(std::move(model)) {}

bool PocketSphinxRecognizerBackend::isAvailable()
{
    // Looked up on each call, so a model installed or removed while the program runs is noticed.
    // The acoustic model is a directory, the other two are single files.
    return QFileInfo(m_model.acousticModel).isDir() && QFileInfo(m_model.languageModel).isFile()
           && QFileInfo(m_model.dictionary).isFile();
}

SpeechRecognizerBackend::AuthorizationStatus PocketSphinxRecognizerBackend::authorizationStatus()
{
    return isAvailable() ? AuthorizationStatus::authorized : AuthorizationStatus::denied;
}

void PocketSphinxRecognizerBackend::requestAuthorization(std::function<void(AuthorizationStatus)> completion)
{
    // Nobody is asked, so the completion runs on the calling thread before this returns.
    completion(authorizationStatus());
}

std::shared_ptr<SpeechRecognitionTask> PocketSphinxRecognizerBackend::recognitionTask(
    std::shared_ptr<SpeechAudioBufferRecognitionRequest> request, ResultHandler resultHandler)
{
    return std::make_shared<PocketSphinxRecognitionTask>(m_model, std::move(request), std::move(resultHandler));
}
