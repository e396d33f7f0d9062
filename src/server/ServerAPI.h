#pragma once

#include "activity/Activity.h"
#include "model/CaptureResponse.h"
#include "model/IntegrationSpec.h"
#include "model/JSONValue.h"
#include "model/Message.h"
#include "model/PostRawUploadResponse.h"
#include "model/PostThreadActivityMetadata.h"
#include "model/RecordingState.h"
#include "model/ResponseWithToolCalls.h"
#include "platform/network/DirectUploader.h"
#include "server/DidSendBodyDataInfo.h"
#include "server/Outcome.h"

#include <QCoro/QCoroTask>
#include <QNetworkRequest>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class CancellationToken;
class QNetworkReply;

// The client of the assistant backend, one operation per endpoint. Every request goes through the
// shared network session on the GUI thread and carries the access token and the API key; the
// operations run as coroutines on the GUI thread's event loop.
class ServerAPI
{
public:
    using CharacterHandler = std::function<void(const QString &character)>;
    using StateSetter = std::function<void(const RecordingState &)>;
    using UploadFailureHandler = std::function<void(const QString &description)>;

    ServerAPI() = delete;

    // A request for the base address followed directly by path, with the 60-second time-out, the
    // protocol's cache rules and the two headers. Throws CorvaneUnauthenticatedError without a token
    // and "Invalid url ..." when the address does not parse; nothing is sent then.
    static QCoro::Task<QNetworkRequest> makeRequest(QString path);

    // Status checks: 401 throws CorvaneUnauthenticatedError, 200 passes with a debug line (built only
    // when debug entries are on), any other status throws "Expected <endpoint> to return 200, got
    // <code>[: <body>]", the body cut to what an alert shows. A redirect is not followed: its
    // status is such another status.
    static void checkResponse(const QString &endpoint, const std::optional<QString> &body, const QNetworkReply &response);
    static void checkResponse(const QString &endpoint, const QByteArray &data, const QNetworkReply &response);
    // For a streamed answer, before its body is read. A failing check reads the rest of the stream
    // and throws the check's text, ": " and what was read.
    static QCoro::Task<void> checkStreamingResponse(QString endpoint, QNetworkReply *response);

    // Sends the file as the body, streamed from disk; returns where the backend keeps it, with the
    // address's text as the backend wrote it.
    static QCoro::Task<PostRawUploadResponse> postRawUpload(QUrl fileUrl, QString contentType,
                                           std::function<void(const DidSendBodyDataInfo &)> didSendBodyData,
                                           std::shared_ptr<CancellationToken> cancellation = {});
    // Served from the shared cache whenever it holds an answer.
    static QCoro::Task<TextMap<IntegrationSpec>> getIntegrationSpecs();
    // Both thread endpoints send the activity as metadata, stamped when the request is built (after
    // the wait for the token); without an activity the body carries no metadata.
    static QCoro::Task<ResponseWithToolCalls> postThreadWithTools(QList<Message> messages,
                                                                  std::optional<Activity> activity);
    // Hands the streamed reply to onCharacter one character at a time, on the GUI thread.
    static QCoro::Task<void> postThread(QList<Message> messages, std::optional<Activity> activity,
                                        CharacterHandler onCharacter);
    static QCoro::Task<JSONValue::Object> executeAction(ActionIntent intent);

    static QCoro::Task<CaptureResponse> createCapture(QString name, QString contentType);
    // Registers the recording as a capture, opens its page and starts the chunked upload; never
    // throws. The outcome is that of the capture creation: it comes once the upload has started,
    // which then goes on in the background. When the upload gives up later, the state is set to
    // notRecording and uploadFailed is called once, on the GUI thread, with the reason; the
    // recording file stays where it is. Progress counts only the bytes the service acknowledged.
    static QCoro::Task<Outcome> uploadRecording(QUrl fileUrl, QString contentType, RecordingState::Action cancel,
                                                StateSetter setState, UploadFailureHandler uploadFailed,
                                                std::shared_ptr<CancellationToken> cancellation = {});
    static void reportUploadProgress(const DirectUploadStatus &status, const StateSetter &setState,
                                     const RecordingState::Action &cancel);

    // What the user is working on, stamped with the local date, time and time zone of this moment;
    // the address only for a document or a website.
    static PostThreadActivityMetadata activityMetadata(const Activity &activity);

    // The push-notification device token, lowercase hexadecimal; Linux has none, so it stays absent
    // unless set.
    static std::optional<QString> deviceTokenString();
    static void setDeviceTokenString(std::optional<QString> token);
};
