/*
 * Records the content of a filter, with system audio and microphone, in two passes. During capture
 * the video is encoded into a temporary file while audio waits on the player nodes of an offline
 * mixer. Stopping ends the capture, renders the mix, writes it with the re-encoded video into the
 * final file, and checks that file before the temporary one is removed. Stream samples, microphone
 * scheduling and both composition copies run on one serial queue, which orders their access to
 * shared state; slow calls go to the thread pool. An engine is created, started and then stopped
 * once.
 */
#include "capture/CaptureEngine.h"

#include "capture/PlainLog.h"
#include "capture/RecordingError.h"
#include "capture/SampleBufferConversions.h"
#include "capture/SampleBufferError.h"
#include "concurrency/DetachedTask.h"
#include "diagnostics/AlertManager.h"
#include "diagnostics/DescribedError.h"
#include "diagnostics/Log.h"
#include "diagnostics/TextError.h"
#include "platform/audio/CaptureDeviceAuthorization.h"
#include "platform/media/RecordingScratchFolder.h"
#include "platform/mediafiles/MediaFactory.h"
#include "platform/mediafiles/OutputSettingsAssistant.h"
#include "base/PlatformService.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFuture>
#include <QPromise>
#include <QScopeGuard>
#include <QTimer>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <mutex>
#include <semaphore>

namespace {

constexpr double mixerSampleRate = 44'100;
constexpr int mixerChannelCount = 2;
constexpr uint32_t mixerMaximumFrameCount = 4'096;
constexpr uint32_t microphoneTapFrames = 1'024;

// Turns a missing service into an exception, for example "No media factory is installed", so
// callers can use the reference without a null check. The object still belongs to whoever
// installed it.
template <typename Service>
Service &requireService(const char *name)
{
    Service *service = PlatformService<Service>::get();
    if (!service)
        throw TextError(QStringLiteral("No %1 is installed").arg(QLatin1String(name)));
    return *service;
}

QString optionalText(const std::optional<QString> &text)
{
    return text ? *text : QStringLiteral("nil");
}

// Completes on the awaiting thread once `start` has called the completion it was given, from
// whatever thread.
QCoro::Task<void> awaitCompletion(const std::function<void(std::function<void()>)> &start)
{
    // Held through a shared pointer because std::function needs a closure that can be copied, and
    // a QPromise can only be moved. If the completion is called before the co_await, the future is
    // simply finished already.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    start([promise] { promise->finish(); });
    co_await done;
}

// Runs blocking work on the shared pool; what it throws is thrown to the awaiting coroutine. Callers
// pass a named function: GCC 12 destroys temporaries of a co_await expression twice.
QCoro::Task<void> offGuiThread(std::function<void()> work)
{
    // The exception travels as an ordinary result. Left to QtConcurrent, a type not derived from
    // QException would reach the caller wrapped in QUnhandledException, and handlers for TextError
    // or RecordingError would miss it.
    QFuture<std::exception_ptr> done = QtConcurrent::run([work = std::move(work)]() -> std::exception_ptr {
        try {
            work();
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    });
    const std::exception_ptr error = co_await done;
    if (error)
        std::rethrow_exception(error);
}

// Runs a task to its end on this (pool) thread. The tasks given here complete on the thread that
// runs them, so this thread's own events are the only ones that can finish them.
void finishHere(QCoro::Task<void> task)
{
    std::exception_ptr error;
    bool done = false;
    // The closure refers to locals of this function. That holds because the function does not
    // return before `done` is set, on success and on failure alike.
    auto run = [&]() -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    QCoro::Task<void> running = run();
    QEventLoop events;
    // Sleeps between events instead of spinning. A task that finished without suspending has
    // already set `done`, so the loop is skipped and does not wait for an event that may not come.
    while (!done)
        events.processEvents(QEventLoop::WaitForMoreEvents);
    if (error)
        std::rethrow_exception(error);
}

// Both copies of the composition report here; whichever way the copy ends first finishes it.
class CompositionCopy
{
public:
    CompositionCopy() { m_ended.start(); }

    QFuture<void> ended() { return m_ended.future(); }
    // Each of the two copies must call this exactly once: the count goes from 2 to 1 to 0, and a
    // second call from the same copy would end the wait while the other still runs.
    void copyEnded()
    {
        std::lock_guard lock(m_mutex);
        if (--m_running == 0)
            endLocked();
    }
    void abandon()
    {
        std::lock_guard lock(m_mutex);
        endLocked();
    }

private:
    void endLocked()
    {
        // Both ways of ending can happen, for example abandon() from the timer and then the last
        // copyEnded() from the queue; only the first one finishes the promise. The caller holds
        // the mutex.
        if (m_isEnded)
            return;
        m_isEnded = true;
        m_ended.finish();
    }

    std::mutex m_mutex;
    int m_running = 2;
    bool m_isEnded = false;
    QPromise<void> m_ended;
};

} // namespace

QCoro::Task<std::shared_ptr<CaptureEngine>> CaptureEngine::create(const QUrl &url, const ContentFilter &filter)
{
    std::shared_ptr<CaptureEngine> engine(new CaptureEngine());
    // Probing the sound server and opening the encoder can take seconds.
    const std::function<void()> setUp = [engine, url, filter] { engine->initialize(url, filter); };
    // The closure holds a reference to the engine for as long as the pool works on it. If
    // initialize() throws, the exception comes out here and the caller gets no engine.
    co_await offGuiThread(setUp);
    co_return engine;
}

CaptureEngine::~CaptureEngine()
{
    // The tap, the stream's outputs and the queued closures all reach into this object and the
    // stream: silence the producers, drop what they queued, and only then let the stream go. The
    // executor itself goes last, so what still submits to it meanwhile is dropped.
    if (m_inputAudioEngine) {
        // Stopped before the tap is removed. The pointer is still null when initialize() threw
        // before it made the audio input, hence the test.
        m_inputAudioEngine->stop();
        m_inputAudioEngine->removeTap();
    }
    m_assetWriterQueue->cancel();
    m_stream.reset();
}

// Runs on a pool thread, called by create(). The steps build on each other: the encoder settings
// are needed for the writer inputs, the mixer for the player nodes, and the stream output for the
// handlers given to the stream. Nothing is captured yet; that begins in start(). A throw at any
// step leaves later members unset.
void CaptureEngine::initialize(const QUrl &url, const ContentFilter &filter)
{
    MediaFactory &media = requireService<MediaFactory>("media factory");
    CaptureStreamFactory &streams = requireService<CaptureStreamFactory>("capture stream factory");

    m_url = url;

    // A random name keeps recordings that share the scratch folder from overwriting each other.
    m_temporaryFilePath = QDir(recordingScratchFolder()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".mp4"));
    m_assetWriter = media.makeAssetWriter(m_temporaryFilePath);

    StreamConfiguration configuration;
    configuration.capturesAudio = true;
    configuration.queueDepth = 6;
    const int scale = int(filter.pointPixelScale());
    configuration.width = int(filter.contentRect().width()) * scale;
    configuration.height = int(filter.contentRect().height()) * scale;
    configuration.pixelFormat = StreamConfiguration::pixelFormatBGRA;
    configuration.colorSpaceName = QStringLiteral("sRGB");
    // One thirtieth of a second between frames, which asks for at most 30 frames per second.
    configuration.minimumFrameInterval = MediaTime(1, 30);

    const QSize encodedSize = scaledVideoSize(filter, 1920, 1080);

    std::optional<OutputSettingsAssistant> assistant = OutputSettingsAssistant::forPreset(OutputSettingsAssistant::Preset::p3840x2160);
    if (!assistant)
        throw RecordingError(QStringLiteral("Can't create AVOutputSettingsAssistant"));
    std::optional<FormatDescription> sourceFormat;
    if (const MediaStatus status = FormatDescription::createVideo(FormatDescription::VideoCodec::h264, encodedSize.width(),
                                                                  encodedSize.height(), sourceFormat);
        status != MediaStatusCode::noError)
        throw TextError(QStringLiteral("CMVideoFormatDescriptionCreate returned error %1").arg(status));
    // Given before the settings are read below, so that the assistant can take the source into
    // account.
    assistant->setSourceVideoFormat(*sourceFormat);

    std::optional<VideoSettings> videoSettings = assistant->videoSettings();
    if (!videoSettings)
        throw RecordingError(QStringLiteral("AVOutputSettingsAssistant has no videoSettings"));
    // The preset is for 3840x2160; its size is replaced by the encoded size and the rest of its
    // settings are kept.
    videoSettings->width = encodedSize.width();
    videoSettings->height = encodedSize.height();
    videoSettings->colorProperties = {VideoColor::itur709, VideoColor::itur709, VideoColor::itur709};
    const std::optional<AudioSettings> audioSettings = assistant->audioSettings();
    if (!audioSettings)
        throw RecordingError(QStringLiteral("AVOutputSettingsAssistant has no audioSettings"));

    m_videoInput = media.makeWriterInput(*videoSettings);
    m_videoInput->setExpectsMediaDataInRealTime(true);
    m_audioInput = media.makeWriterInput(*audioSettings);
    // Unlike the video, this audio is not written live. The input stays unattached during capture
    // and joins the final writer in setUpComposition(), where the mixer feeds it at its own pace.
    m_audioInput->setExpectsMediaDataInRealTime(false);

    m_inputAudioEngine = media.makeAudioInput();
    m_outputAudioEngine = media.makeOfflineMixer();
    // In this mode the mixer produces sound only when renderAudio() asks for it, up to 4096 frames
    // a call, in stereo at 44.1 kHz.
    m_outputAudioEngine->enableManualRenderingMode(PcmFormat::standard(mixerSampleRate, mixerChannelCount), mixerMaximumFrameCount);
    m_assetWriter->addSourceTracks(*m_outputAudioEngine);

    std::shared_ptr<PlayerNode> captureNode =
        m_outputAudioEngine->attachPlayerNode(PcmFormat::standard(configuration.sampleRate, configuration.channelCount));
    m_streamOutput = std::make_unique<CaptureStreamOutput>(m_videoInput, std::move(captureNode), m_shouldIgnoreStream);
    // The handler may run for many buffers in a row; endRecordingAfterFailure() lets only the
    // first one through.
    m_streamOutput->setAudioQueueFailureHandler([this](const QString &message) { endRecordingAfterFailure(message); });

    if (!m_assetWriter->canAdd(m_videoInput))
        throw RecordingError(QStringLiteral("Can't add video input to asset writer"));
    // The temporary file gets the video input only.
    m_assetWriter->add(m_videoInput);
    if (!m_assetWriter->startWriting()) {
        if (const std::optional<QString> error = m_assetWriter->error())
            throw TextError(*error);
        throw RecordingError(QStringLiteral("Couldn't start writing to AVAssetWriter"));
    }

    std::unique_ptr<CaptureStream> stream = streams.createStream(filter, configuration, this);
    // Dereferences m_stream, which is assigned only after both outputs are registered. This works
    // because samples come only after start() has begun the capture. Both outputs use the same
    // serial queue, so the two kinds of sample are handled one at a time.
    const auto handler = [this](const SampleBuffer &sample, StreamOutputType type) { m_streamOutput->stream(*m_stream, sample, type); };
    stream->addStreamOutput(StreamOutputType::screen, handler, serialQueue());
    stream->addStreamOutput(StreamOutputType::audio, handler, serialQueue());
    m_stream = std::move(stream);

    m_micFormat = m_inputAudioEngine->inputFormat();
    // The node takes the microphone's own format, so tapped buffers can be queued as they come.
    // Positions on this node are therefore counted at the microphone's rate, not the mixer's.
    m_micNode = m_outputAudioEngine->attachPlayerNode(m_micFormat);
    m_inputAudioEngine->installTap(microphoneTapFrames, m_micFormat,
                                   [this](const PcmBuffer &buffer, const AudioTime &when) { scheduleMicrophoneBuffer(buffer, when); });
    // The picture and the system audio go on without the microphone; the user learns why it is
    // missing from the rest.
    m_inputAudioEngine->setFailureHandler([this](const QString &error) {
        const QString message = QStringLiteral("init(url:filter:) microphone stopped: ") + error;
        plainLog(message);
        Log::report(message, m_loggerCategory, true);
    });

    m_inputAudioEngine->prepare();
    m_outputAudioEngine->prepare();
}

// Fits the filter's pixel size into the given box, keeping its proportions. An area of 1920x800
// points at scale 2 has 3840x1600 pixels; the ratios are 2 and about 1.48, so it is divided by 2
// to 1920x800. A smaller area keeps its size, as nothing is scaled up.
QSize CaptureEngine::scaledVideoSize(const ContentFilter &filter, int maxWidth, int maxHeight)
{
    const double pixelWidth = filter.contentRect().width() * filter.pointPixelScale();
    const double pixelHeight = filter.contentRect().height() * filter.pointPixelScale();
    // The larger ratio decides, since dividing by the smaller one would leave the other side too
    // long.
    const double ratio = std::max(pixelWidth / maxWidth, pixelHeight / maxHeight);
    if (ratio > 1)
        return QSize(int(pixelWidth / ratio), int(pixelHeight / ratio));
    return QSize(int(pixelWidth), int(pixelHeight));
}

CallbackQueue CaptureEngine::serialQueue()
{
    // The closure keeps a plain pointer, so it does not extend the executor's life. It must not be
    // called after the engine is gone; the destructor therefore cancels the queue and releases the
    // stream before the members are destroyed.
    SerialExecutor *queue = m_assetWriterQueue.get();
    return [queue](std::function<void()> work) { queue->async(std::move(work)); };
}

QCoro::Task<bool> CaptureEngine::isAudioCaptureAuthorized()
{
    CaptureDeviceAuthorization &authorization = requireService<CaptureDeviceAuthorization>("capture device authorization");
    // The status is a probe of the sound server.
    CaptureDeviceAuthorization::Status status = CaptureDeviceAuthorization::Status::notDetermined;
    // Writes to a local of this coroutine from the pool thread. The co_await below keeps the local
    // alive and lets it be read only after the write.
    const std::function<void()> readStatus = [&authorization, &status] { status = authorization.audioAuthorizationStatus(); };
    co_await offGuiThread(readStatus);
    // Only an undecided status leads to a request; an earlier answer, yes or no, is returned as it
    // is.
    if (status != CaptureDeviceAuthorization::Status::notDetermined)
        co_return status == CaptureDeviceAuthorization::Status::authorized;

    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> answer = promise->future();
    authorization.requestAudioAccess([promise](bool granted) {
        promise->addResult(granted);
        promise->finish();
    });
    const bool granted = co_await answer;
    co_return granted;
}

// Returns normally when access to the microphone is refused: that is logged, nothing is captured
// and no state is reported. A failure while starting is thrown to the caller instead, and the
// recording state is reported only after every step has succeeded.
QCoro::Task<void> CaptureEngine::start()
{
    const bool authorized = co_await isAudioCaptureAuthorized();
    if (!authorized) {
        Log::report(QStringLiteral("start() did not receive authorization for audio capture"), m_loggerCategory, false);
        co_return;
    }
    const std::function<void()> startCapturing = [this] {
        // The session has to be open before the stream can deliver its first frame.
        m_assetWriter->startSession(MediaTime::zero());
        m_inputAudioEngine->start();
        // Starting the stream is asynchronous, but the steps after it depend on it, so this pool
        // thread waits here. If it fails, the mixer and the player nodes are not started.
        finishHere(m_stream->startCapture());
        // From here on a missing stream clock is reported by scheduleMicrophoneBuffer(); before
        // this point it is expected.
        m_streamCapturing.store(true);
        m_outputAudioEngine->start();
        m_micNode->play();
        m_streamOutput->captureNode().play();
    };
    co_await offGuiThread(startCapturing);
    report(CaptureEngineState::Case::recording);
}

// Places a microphone buffer on the recording's time line: its host time is converted to the
// stream's clock, the first frame's time is subtracted and the rest is turned into samples. With a
// first frame at 100.0 s and a buffer at 100.5 s, a 48 kHz microphone gives sample 24000. This
// lines the voice up with the picture although the two devices run on different clocks.
void CaptureEngine::scheduleMicrophoneBuffer(const PcmBuffer &buffer, const AudioTime &when)
{
    const MediaTime hostTime = MediaClock::hostTimeToMediaTime(when.hostTime());
    const std::optional<MediaClock> clock = m_stream->synchronizationClock();
    if (!clock) {
        // Here a stream has its clock only once it captures, and the microphone starts first; no
        // frame has arrived yet either, so such a buffer would be dropped below anyway.
        if (!m_streamCapturing.load())
            return;
        Log::report(QStringLiteral("init(url:filter:) stream unexpectedly lacks synchronizationClock"), m_loggerCategory, true);
        return;
    }
    // Moves to the serial queue because the first frame's time is set by stream samples handled
    // there. The closure carries its own buffer object, since the tap's reference need not outlast
    // the callback.
    m_assetWriterQueue->async([this, pcm = buffer, hostTime, clock = *clock] {
        const MediaTime origin = m_streamOutput->firstSampleCMTime();
        // Zero stands for no frame so far. Without an origin the buffer has no position, so it is
        // dropped.
        if (origin == MediaTime::zero())
            return;
        const MediaTime onStreamClock = MediaClock::convert(hostTime, MediaClock::host(), clock);
        const double rate = m_micFormat.sampleRate;
        const int64_t sampleTime = int64_t((onStreamClock - origin).seconds() * rate);
        // The buffer began before the first frame. It is dropped whole, not trimmed: one that
        // starts 10 ms early at 48 kHz lands at -480.
        if (sampleTime < 0)
            return;
        try {
            m_micNode->scheduleBuffer(pcm, AudioTime::atSampleTime(sampleTime, rate));
        } catch (const std::exception &error) {
            endRecordingAfterFailure(QStringLiteral("scheduleMicrophoneBuffer(_:at:) failed to queue microphone audio: ") +
                                     describeError(error));
            return;
        }
        // One past the last queued sample: a buffer of 1024 frames at 24000 gives 25024.
        // renderAudio() uses this to decide how far to mix.
        m_lastMicSampleTime = sampleTime + pcm.frameLength();
    });
}

void CaptureEngine::endRecordingAfterFailure(const QString &message)
{
    // Once one buffer fails, the following ones are likely to fail too. The exchange lets a single
    // caller report and begin the stop, whichever thread it is on.
    if (m_recordingFailed.exchange(true))
        return;
    Log::report(message, m_loggerCategory, true);
    // Gives null once the last owner has let go, as during destruction; there is then nothing left
    // to stop.
    const std::shared_ptr<CaptureEngine> self = weak_from_this().lock();
    if (!self)
        return;
    // The stop cannot run in place: this may be the serial queue's own thread, and runStop() waits
    // for that queue. The closure's reference keeps the engine alive until the stop has run.
    startDetachedTaskOnMainThread([self]() { return self->stop(); }, m_loggerCategory);
}

void CaptureEngine::report(const CaptureEngineState &state)
{
    if (m_delegateObject)
        m_delegate->captureEngineDidChangeState(*this, state);
}

QCoro::Task<void> CaptureEngine::stop()
{
    // The user, a stream error and a failed buffer can each ask for a stop. Later calls return at
    // once, without waiting for the first to finish, and the flag is not cleared afterwards.
    if (m_isStopping)
        co_return;
    m_isStopping = true;
    // The recorder may drop its reference while the stop runs.
    const std::shared_ptr<CaptureEngine> keepAlive = shared_from_this();
    // The composition's threads (decoding, converting, encoding) end with its objects, however the
    // stop ends: none outlives it.
    const auto releaseComposition = qScopeGuard([this] {
        m_finalVideoOutput.reset();
        m_assetReader.reset();
        m_finalVideoInput.reset();
        m_finalWriter.reset();
    });

    // Every way out of a stop that is not a finished recording says so, so that the owner, which
    // may not have begun this stop, leaves its stopping state.
    bool completed = false;
    try {
        // True means that runStop() got through to its end, where it reports the completed state
        // itself. On false the reasons, if any were collected, are shown below before the state
        // changes.
        completed = co_await runStop();
    } catch (...) {
        alertStopFailures();
        report(CaptureEngineState::Case::notRecording);
        throw;
    }
    alertStopFailures();
    if (!completed)
        report(CaptureEngineState::Case::notRecording);
}

// Goes through the stop in order: end the capture, close the temporary file, compose the final
// one, check it. Each state is reported before its step begins. Each return of false, and each
// exception, happens before the temporary file is removed, so the file is left where it was.
QCoro::Task<bool> CaptureEngine::runStop()
{
    report(CaptureEngineState::Case::stoppingAudioCapture);
    m_inputAudioEngine->stop();

    report(CaptureEngineState::Case::stoppingStreamCapture);
    // Being synchronous on the serial queue, this first lets sample work that was queued earlier
    // finish. The last sample time read below is then settled.
    m_assetWriterQueue->sync([this] { stopStreamSynchronously(); });

    report(CaptureEngineState::Case::markingVideoAsFinished);
    m_videoInput->markAsFinished();

    report(CaptureEngineState::Case::finishingWritingVideo);
    m_assetWriter->endSession(m_streamOutput->lastSampleCMTime());
    co_await awaitCompletion([this](std::function<void()> done) { m_assetWriter->finishWriting(std::move(done)); });

    report(CaptureEngineState::Case::waitingForVideoToWrite);
    // The result is not used: setUpComposition() goes on to try whatever the temporary file holds.
    co_await waitForWriter(*m_assetWriter);

    report(CaptureEngineState::Case::settingUpComposition);
    if (!setUpComposition()) {
        keepTemporaryFile();
        co_return false;
    }

    report(CaptureEngineState::Case::writingToComposition);
    co_await writeComposition();
    // Set by renderAudio() on the serial queue; writeComposition() has drained that queue before
    // it returns.
    if (m_renderFailed) {
        keepTemporaryFile();
        co_return false;
    }

    report(CaptureEngineState::Case::finishingWritingComposition);
    // The same end as the temporary file's session, so sound and picture are cut at the last
    // captured sample time.
    m_finalWriter->endSession(m_streamOutput->lastSampleCMTime());
    co_await awaitCompletion([this](std::function<void()> done) { m_finalWriter->finishWriting(std::move(done)); });

    report(CaptureEngineState::Case::waitingForCompositionToWrite);
    const bool finalWriterCompleted = co_await waitForWriter(*m_finalWriter, AlertTiming::onceTheOutcomeIsKnown);
    // Asked even when the writer failed, so that the alert can name both problems.
    const bool readToItsEnd = readTemporaryFileToItsEnd();

    const std::optional<QDateTime> &startedAt = m_streamOutput->firstSampleDate();
    if (!startedAt) {
        Log::report(QStringLiteral("stop() expected streamOutput to have firstSampleDate"), m_loggerCategory, true);
        co_return false;
    }
    // The temporary file is a second full copy of the recording; it goes only once the final file
    // is known to be whole, so nothing is lost when any part of the stop fails.
    if (!finalWriterCompleted || !readToItsEnd) {
        keepTemporaryFile();
        co_return false;
    }
    const bool finalFileWhole = co_await checkFinalFile();
    if (!finalFileWhole) {
        keepTemporaryFile();
        co_return false;
    }
    // The only place where the temporary file is removed, reached after the writer, the reader and
    // the reopened final file have all passed.
    QFile::remove(m_temporaryFilePath);
    if (m_delegateObject)
        report(CaptureEngineState::completed({m_url, QStringLiteral("video/mp4"), *startedAt}));
    co_return true;
}

// Logs at once but leaves the alert to alertStopFailures(), so that several failures of one stop
// appear together. The mutex is needed because renderAudio() calls this from the serial queue.
void CaptureEngine::reportStopFailure(const QString &message)
{
    Log::report(message, m_loggerCategory, false);
    std::lock_guard lock(m_stopFailuresMutex);
    m_stopFailures.append(message);
}

void CaptureEngine::keepTemporaryFile()
{
    Log::info(QStringLiteral("stop() the recording stays in ") + m_temporaryFilePath, m_loggerCategory);
}

void CaptureEngine::alertStopFailures()
{
    QStringList failures;
    {
        std::lock_guard lock(m_stopFailuresMutex);
        // Taking the list under the lock also empties it, so each failure is shown once. The alert
        // itself is raised after the lock is released.
        failures.swap(m_stopFailures);
    }
    if (failures.isEmpty())
        return;
    // The failure's own alert says where the recording went, so the user can still open it.
    QString alert = failures.join(u'\n');
    // Asked of the disk, because the file may never have come into being; the sentence is added
    // only when there is something to open.
    if (QFile::exists(m_temporaryFilePath))
        alert += QStringLiteral("\n\nThe recording is kept in ") + m_temporaryFilePath;
    AlertManager::shared().showAlert(alert);
}

bool CaptureEngine::readTemporaryFileToItsEnd()
{
    const AssetReader::Status status = m_assetReader->status();
    if (status == AssetReader::Status::failed)
        reportStopFailure(QStringLiteral("stop() failed to read the temporary file: ") + optionalText(m_assetReader->error()));
    // A reader that was left in the middle also gives false, but without a message of its own.
    // That is the case when a failed mix cuts the copy short.
    return status == AssetReader::Status::completed;
}

QCoro::Task<bool> CaptureEngine::checkFinalFile()
{
    MediaFactory &media = requireService<MediaFactory>("media factory");
    const QString path = m_url.toLocalFile();
    const MediaTime expected = m_lastCopiedFrameTime;
    // What FFmpeg only notices at the trailer shows here: a file that does not open, or that ends
    // early. Opening it reads its index, which is the pool's work.
    std::optional<QString> failure;
    // Works on locals of the coroutine by reference, which the co_await below keeps alive. The
    // failure is carried out as text and recorded after the pool's work is over.
    const std::function<void()> check = [&media, &path, &expected, &failure] {
        std::vector<AssetReader::Track> tracks;
        MediaTime shownUntil = MediaTime::invalid();
        try {
            const std::shared_ptr<AssetReader> reader = media.makeAssetReader(path);
            tracks = reader->loadVideoTracks();
            if (!tracks.empty())
                shownUntil = reader->presentationEnd(tracks.front());
        } catch (const std::exception &error) {
            failure = QStringLiteral("stop() failed to open the final file: ") + describeError(error);
            return;
        }
        if (tracks.empty()) {
            failure = QStringLiteral("stop() failed to open the final file: it has no video track");
            return;
        }
        // Presentation times on both sides, the last frame's: the track's own duration follows
        // decode times, which lag the last frame shown by the encoder's reordering, seconds when
        // the screen changed rarely. A frame's worth of slack for timestamps the encoder rounds.
        constexpr double slackSeconds = 0.1;
        const double lasts = shownUntil.isValid() ? shownUntil.seconds() : 0;
        // With a last copied frame at 12.0 s, a file that shows until 11.95 s passes (12.05 is not
        // less than 12.0) and one that shows until 11.8 s fails. An invalid end counts as 0 s.
        if (lasts + slackSeconds < expected.seconds())
            failure = QStringLiteral("stop() the final file lasts %1 s instead of %2 s")
                          .arg(QString::number(lasts, 'f', 3), QString::number(expected.seconds(), 'f', 3));
    };
    co_await offGuiThread(check);
    if (failure) {
        reportStopFailure(*failure);
        co_return false;
    }
    co_return true;
}

// Turns the stream's callback into a blocking call. It occupies the serial queue while it waits,
// so the stream's completion must arrive without needing that queue; otherwise neither would go
// on.
void CaptureEngine::stopStreamSynchronously()
{
    std::binary_semaphore stopped(0);
    m_stream->stopCapture([this, &stopped](const std::optional<QString> &error) {
        if (error)
            Log::error(QStringLiteral("stop()") + QStringLiteral(" failed to stop stream ") + *error, m_loggerCategory);
        // Set on failure too. The flag is shared with the stream output, so samples that still
        // arrive after this are to be ignored.
        m_shouldIgnoreStream->exchange(true);
        // The last use of the captured semaphore here; it lives on the waiting thread's stack,
        // which stays in place until acquire() returns.
        stopped.release();
    });
    stopped.acquire();
}

// Looks at the status every 100 ms and suspends in between, so the awaiting thread stays free. Any
// final status other than completed counts as a failure. The timing argument decides whether the
// user hears of it at once or in the combined alert at the end of the stop.
QCoro::Task<bool> CaptureEngine::waitForWriter(AssetWriter &writer, AlertTiming alertTiming)
{
    while (writer.status() == AssetWriter::Status::writing)
        co_await QCoro::sleepFor(std::chrono::nanoseconds(100'000'000));
    if (writer.status() == AssetWriter::Status::completed)
        co_return true;
    const QString message = QStringLiteral("stop()") + QStringLiteral(" failed to finish writing status=") +
                            AssetWriter::statusName(writer.status()) + QStringLiteral(" error=") + optionalText(writer.error());
    if (alertTiming == AlertTiming::now)
        Log::report(message, m_loggerCategory, true);
    else
        reportStopFailure(message);
    co_return false;
}

// Prepares reading the temporary file and writing the final one. Each failure is recorded with its
// cause and returned as false; the guard in stop() then releases whatever was already made.
bool CaptureEngine::setUpComposition()
{
    MediaFactory &media = requireService<MediaFactory>("media factory");
    const QString signature = QStringLiteral("stop()");
    const auto fail = [this](const QString &message) {
        reportStopFailure(message);
        return false;
    };

    // The tracks first, so that a temporary file that is missing or unreadable says so.
    std::vector<AssetReader::Track> tracks;
    try {
        tracks = media.loadVideoTracks(m_assetWriter->outputPath());
    } catch (const std::exception &error) {
        return fail(signature + QStringLiteral(" failed to load video track: ") + describeError(error));
    }
    if (tracks.empty())
        return fail(signature + QStringLiteral(" failed to load video track: the temporary file has no video track"));
    try {
        m_assetReader = media.makeAssetReader(m_assetWriter->outputPath());
    } catch (const std::exception &error) {
        return fail(signature + QStringLiteral(" failed to create AVAssetReader: ") + describeError(error));
    }

    try {
        m_finalWriter = media.makeAssetWriter(m_url.toLocalFile());
    } catch (const std::exception &error) {
        return fail(signature + QStringLiteral(" failed to create finalWriter: ") + describeError(error));
    }

    // Delivers decoded BGRA pictures, which the final writer encodes again.
    m_finalVideoOutput = m_assetReader->makeBgraTrackOutput(tracks.front());
    if (!m_assetReader->canAdd(m_finalVideoOutput))
        return fail(QStringLiteral("stop() failed to add finalVideoOutput"));
    m_assetReader->add(m_finalVideoOutput);
    if (!m_assetReader->startReading())
        return fail(QStringLiteral("stop() failed to start reading from assetReader: ") + optionalText(m_assetReader->error()));

    // Reuses the settings of the first pass, so the final video has the same size and colours as
    // the temporary one.
    m_finalVideoInput = media.makeWriterInput(m_videoInput->outputSettings());
    if (!m_finalWriter->canAdd(m_finalVideoInput))
        return fail(QStringLiteral("stop() failed to add finalVideoInput"));
    m_finalWriter->add(m_finalVideoInput);
    if (!m_finalWriter->canAdd(m_audioInput))
        return fail(QStringLiteral("stop() failed to add audioInput"));
    // The input made in initialize() enters a writer for the first time here. Both inputs must be
    // added before startWriting(), as the set of tracks is fixed from then on.
    m_finalWriter->add(m_audioInput);

    if (!m_finalWriter->startWriting()) {
        if (const std::optional<QString> error = m_finalWriter->error())
            return fail(signature + QStringLiteral(" startWriting failed: ") + *error);
        return fail(QStringLiteral("stop() startWriting failed with unknown error"));
    }
    return true;
}

// Runs the audio and the video copy until both are done or the writer has failed, then makes sure
// that neither still runs. It returns nothing: a failed mix shows in m_renderFailed, and writer
// and reader failures in their statuses, which runStop() reads.
QCoro::Task<void> CaptureEngine::writeComposition()
{
    m_finalWriter->startSession(MediaTime::zero());

    // Both request blocks run on the serial queue, so rendering and copying alternate; each
    // reports once, the first time its input is done.
    auto copy = std::make_shared<CompositionCopy>();
    QFuture<void> ended = copy->ended();
    m_audioInput->requestMediaDataWhenReady(serialQueue(), [this, copy, finished = false]() mutable {
        // The block can be called again after its input has ended. Without this test it would
        // count itself as ended twice and cut off the other copy.
        if (finished)
            return;
        // False without a failure only means that the input is full or the mix is not through; the
        // block then waits for its next call.
        if (renderAudio() || m_renderFailed) {
            m_audioInput->markAsFinished();
            finished = true;
            copy->copyEnded();
        }
    });
    m_finalVideoInput->requestMediaDataWhenReady(serialQueue(), [this, copy, finished = false]() mutable {
        if (finished)
            return;
        // Stops when the input is full and returns the queue to the audio, since a writer usually
        // needs both tracks to advance together.
        while (m_finalVideoInput->isReadyForMoreMediaData()) {
            // A failed mix ends the stop; decoding the rest of the video would be wasted.
            std::optional<SampleBuffer> frame = m_renderFailed ? std::nullopt : m_finalVideoOutput->copyNextSampleBuffer();
            // No frame can mean the end of the file, a read error or a failed mix. All three close
            // the track here; readTemporaryFileToItsEnd() and m_renderFailed tell them apart
            // afterwards.
            if (!frame) {
                m_finalVideoInput->markAsFinished();
                finished = true;
                copy->copyEnded();
                return;
            }
            const MediaTime shownAt = frame->presentationTimeStamp();
            // Keeps the latest time among frames the input accepted. checkFinalFile() measures the
            // finished file against it, so a refused frame must not raise it.
            if (m_finalVideoInput->append(*frame) && shownAt > m_lastCopiedFrameTime)
                m_lastCopiedFrameTime = shownAt;
        }
    });

    // A writer that failed never makes its inputs ready again: look at it as the stop looks at
    // writers, every 100 ms, and give up the copy.
    QTimer writerWatch;
    QObject::connect(&writerWatch, &QTimer::timeout, [this, copy] {
        const AssetWriter::Status status = m_finalWriter->status();
        if (status == AssetWriter::Status::failed || status == AssetWriter::Status::cancelled)
            copy->abandon();
    });
    writerWatch.start(std::chrono::milliseconds(100));
    co_await ended;
    writerWatch.stop();

    // Ends both requests and waits for a block that may still be running.
    m_audioInput->markAsFinished();
    m_finalVideoInput->markAsFinished();
    // An empty job on a serial queue returns only when the earlier jobs are done. After it, no
    // block can be using the mixer that is stopped next.
    m_assetWriterQueue->sync([] {});
    m_outputAudioEngine->stop();
}

// Mixes in chunks until the target is reached or the input is full. True means that the target is
// reached. False means either that it should be called again or that it failed, and m_renderFailed
// tells which.
bool CaptureEngine::renderAudio()
{
    if (!m_audioInput->isReadyForMoreMediaData())
        return false;
    // Raw sample counts, each at its own source's rate, against the mixer's count at 44.1 kHz.
    const int64_t target = std::max(m_streamOutput->lastAudioSampleTime(), m_lastMicSampleTime);
    // Also covers a recording with nothing to mix: with the target and the mixer both at 0, the
    // first call returns true and the track ends without samples.
    if (m_outputAudioEngine->manualRenderingSampleTime() >= target)
        return true;

    const QString signature = QStringLiteral("renderAudio()");
    const auto fail = [this](const QString &message) {
        reportStopFailure(message);
        m_renderFailed = true;
        return false;
    };
    const PcmFormat format = m_outputAudioEngine->manualRenderingFormat();
    std::optional<PcmBuffer> buffer = PcmBuffer::create(format, m_outputAudioEngine->manualRenderingMaximumFrameCount());
    if (!buffer)
        return fail(signature + QStringLiteral(" couldn't make a buffer in the manual-rendering format"));

    while (m_audioInput->isReadyForMoreMediaData() && m_outputAudioEngine->manualRenderingSampleTime() < target) {
        const int64_t sampleTime = m_outputAudioEngine->manualRenderingSampleTime();
        // The last chunk is cut to fit. With a target of 10000 and a capacity of 4096, the chunks
        // are 4096, 4096 and 1808 frames.
        const auto frames = uint32_t(std::min<int64_t>(buffer->frameCapacity(), target - sampleTime));
        OfflineMixer::RenderStatus status;
        try {
            status = m_outputAudioEngine->renderOffline(frames, *buffer);
        } catch (const std::exception &error) {
            return fail(signature + QStringLiteral(" renderOffline threw ") + describeError(error));
        }
        switch (status) {
        case OfflineMixer::RenderStatus::success: {
            SampleBuffer sampleBuffer;
            try {
                // Stamped with the mixer's position from before the render, which is where this
                // chunk begins. The second chunk starts at 4096/44100, about 0.093 s.
                sampleBuffer = SampleBufferConversions::create(*buffer, MediaTime(sampleTime, int32_t(format.sampleRate)),
                                                               buffer->frameLength());
            } catch (const SampleBufferError &error) {
                return fail(signature + QStringLiteral(" CMSampleBuffer.create failed ") + error.description());
            }
            if (!m_audioInput->append(sampleBuffer))
                return fail(signature + QStringLiteral(" audioInput.append failed assetWriter.status=") +
                            AssetWriter::statusName(m_assetWriter->status()) + QStringLiteral(" error=") +
                            optionalText(m_assetWriter->error()));
            break;
        }
        case OfflineMixer::RenderStatus::cannotDoInCurrentContext:
            Log::report(QStringLiteral("renderAudio() renderOffline returned cannotDoInCurrentContext"), m_loggerCategory, false);
            break;
        case OfflineMixer::RenderStatus::insufficientDataFromInputNode:
            // The target was computed from audio already queued, so waiting for more input would
            // not help; the mix fails instead.
            return fail(signature + QStringLiteral(" renderOffline returned insufficientDataFromInputNode"));
        case OfflineMixer::RenderStatus::error:
            return fail(QStringLiteral("renderAudio() renderOffline failed"));
        default:
            return fail(signature + QStringLiteral(" renderOffline failed with unknown status=") + QString::number(int(status)));
        }
    }
    // False when the input filled up first. The mixer keeps its position, so the next call
    // continues from there.
    return m_outputAudioEngine->manualRenderingSampleTime() >= target;
}

// Only informs the user. The recording goes on with the picture and the microphone, as it does
// when the microphone is the one that fails.
void CaptureEngine::streamDidLoseSystemAudio(CaptureStream &, const QString &error)
{
    const QString message = QStringLiteral("init(url:filter:) system audio stopped: ") + error;
    plainLog(message);
    Log::report(message, m_loggerCategory, true);
}

// A stream that ends by itself still leads to a normal stop, so what was captured up to then is
// composed and checked like any other recording.
void CaptureEngine::streamDidStopWithError(CaptureStream &, const QString &)
{
    const std::shared_ptr<CaptureEngine> self = weak_from_this().lock();
    if (!self)
        return;
    // The task keeps the engine alive until its stop has ended.
    startDetachedTaskOnMainThread([self]() { return self->stop(); }, m_loggerCategory);
}
