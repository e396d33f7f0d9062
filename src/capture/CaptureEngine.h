#pragma once

#include "capture/CaptureEngineDelegate.h"
#include "capture/CaptureStreamOutput.h"
#include "concurrency/SerialExecutor.h"
#include "platform/mediafiles/AssetReader.h"
#include "platform/mediafiles/AssetWriter.h"
#include "platform/audio/AudioInput.h"
#include "platform/screen/CaptureStream.h"
#include "platform/screen/ContentFilter.h"
#include "platform/audio/OfflineMixer.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <mutex>
#include <memory>

// Records one content filter with system audio and the microphone into one MP4 file. Frames go
// into a temporary fragmented MP4 as they arrive; both audio sources are queued on player nodes of
// an offline mixer, and the staged stop renders the mix and re-encodes the video with it into the
// final file. Single use: create, start() once, stop().
class CaptureEngine : public CaptureStreamDelegate, public std::enable_shared_from_this<CaptureEngine>
{
public:
    // Sets up the temporary writer, the stream and both audio engines; throws RecordingError or the
    // platform's TextError.
    static QCoro::Task<std::shared_ptr<CaptureEngine>> create(const QUrl &url, const ContentFilter &filter);
    ~CaptureEngine() override;

    CaptureEngine(const CaptureEngine &) = delete;
    CaptureEngine &operator=(const CaptureEngine &) = delete;

    // The delegate is held weakly, as a QObject.
    template <typename Delegate>
    void setDelegate(Delegate *delegate)
    {
        m_delegateObject = delegate;
        m_delegate = delegate;
    }

    // Opening the microphone, the stream's first grab and the audio engines run on the shared
    // pool, so the GUI thread does not wait on them.
    QCoro::Task<void> start();
    QCoro::Task<bool> isAudioCaptureAuthorized();
    // On the GUI thread; a second call returns at once. Ends with `completed` once the final file
    // is known to be whole, otherwise with `notRecording`; the temporary file is removed only in
    // the first case.
    QCoro::Task<void> stop();

    // The largest size within maxWidth × maxHeight pixels with the content's aspect ratio; content
    // that already fits keeps its pixel size.
    static QSize scaledVideoSize(const ContentFilter &filter, int maxWidth, int maxHeight);

    const QUrl &url() const { return m_url; }
    const QString &temporaryFilePath() const { return m_temporaryFilePath; }
    const CaptureStreamOutput &streamOutput() const { return *m_streamOutput; }
    int64_t lastMicSampleTime() const { return m_lastMicSampleTime; }

    // The stream stopped by itself: stop the recording.
    void streamDidStopWithError(CaptureStream &stream, const QString &error) override;
    // The sound server went away: the picture and the microphone, while it lasts, go on.
    void streamDidLoseSystemAudio(CaptureStream &stream, const QString &error) override;

    // The microphone tap's entry; on the audio thread.
    void scheduleMicrophoneBuffer(const PcmBuffer &buffer, const AudioTime &when);

private:
    CaptureEngine() = default;

    void initialize(const QUrl &url, const ContentFilter &filter);
    void report(const CaptureEngineState &state);
    // Steps of the stop; true once `completed` was reported.
    QCoro::Task<bool> runStop();
    // A part of the recording cannot be kept: report it once and stop, keeping what was recorded.
    void endRecordingAfterFailure(const QString &report);
    void stopStreamSynchronously();
    // True once the mix is rendered up to its target; on the serial queue.
    bool renderAudio();
    // The composition's failure texts end the stop; false when one was reported.
    bool setUpComposition();
    // Ends when both copies have, or early when the final writer fails.
    QCoro::Task<void> writeComposition();
    enum class AlertTiming { now, onceTheOutcomeIsKnown };
    QCoro::Task<bool> waitForWriter(AssetWriter &writer, AlertTiming alertTiming = AlertTiming::now);
    // True when the reader decoded the temporary file to its end; reports a read error.
    bool readTemporaryFileToItsEnd();
    // True when the final file opens and lasts as long as the video copied into it; reports why not.
    QCoro::Task<bool> checkFinalFile();
    // A failure that ends the stop with the recording left in the temporary file: reported now, and
    // alerted at the stop's end together with where the recording is.
    void reportStopFailure(const QString &message);
    void alertStopFailures();
    void keepTemporaryFile();
    CallbackQueue serialQueue();

    const QString m_loggerCategory = QStringLiteral("CaptureEngine");
    // Declared first so that it outlives every member its closures reach, and everything that may
    // still submit to it.
    std::unique_ptr<SerialExecutor> m_assetWriterQueue =
        std::make_unique<SerialExecutor>(QStringLiteral("CaptureEngine.AssetWriterQueue"));
    QPointer<QObject> m_delegateObject;
    CaptureEngineDelegate *m_delegate = nullptr;
    QUrl m_url;
    QString m_temporaryFilePath;
    std::shared_ptr<AssetWriter> m_assetWriter;
    std::shared_ptr<AssetWriterInput> m_videoInput;
    std::shared_ptr<AssetWriterInput> m_audioInput;
    std::shared_ptr<AudioInput> m_inputAudioEngine;
    std::shared_ptr<OfflineMixer> m_outputAudioEngine;
    std::shared_ptr<PlayerNode> m_micNode;
    std::unique_ptr<CaptureStreamOutput> m_streamOutput;
    std::unique_ptr<CaptureStream> m_stream;
    bool m_isStopping = false;
    std::shared_ptr<std::atomic<bool>> m_shouldIgnoreStream = std::make_shared<std::atomic<bool>>(false);
    int64_t m_lastMicSampleTime = 0;
    // Set once the stream captures, and with it has a clock; read on the microphone's thread.
    std::atomic<bool> m_streamCapturing = false;
    PcmFormat m_micFormat;
    // The stop's composition; they live only during stop().
    std::shared_ptr<AssetReader> m_assetReader;
    std::shared_ptr<AssetReaderTrackOutput> m_finalVideoOutput;
    std::shared_ptr<AssetWriter> m_finalWriter;
    std::shared_ptr<AssetWriterInput> m_finalVideoInput;
    bool m_renderFailed = false;
    // When the last frame copied into the final file is shown; on the serial queue during the copy.
    MediaTime m_lastCopiedFrameTime = MediaTime::zero();
    std::atomic<bool> m_recordingFailed = false;
    std::mutex m_stopFailuresMutex;
    QStringList m_stopFailures;
};
