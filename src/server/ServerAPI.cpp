/*
 * Carries out the backend calls: uploads, the integration catalogue, chat threads, actions and
 * captures. A call first awaits makeRequest() for an authorised request, sends it through the
 * session's manager and keeps the reply in a ReplyPointer, so leaving the coroutine early ends the
 * request. The answer is then judged in a fixed order: size limit, transport failure, status, and
 * last the JSON. Failures travel as exceptions, while uploadRecording() turns a failed capture
 * into an Outcome. The device token is the state shared between calls, and a mutex guards it.
 */
#include "server/ServerAPI.h"

#include "diagnostics/AlertText.h"
#include "diagnostics/CorvaneUnauthenticatedError.h"
#include "diagnostics/Log.h"
#include "diagnostics/TextError.h"
#include "model/DecodingError.h"
#include "model/IntegrationSpecsResponse.h"
#include "model/JsonDecoder.h"
#include "model/JsonWriter.h"
#include "model/PostThreadRequest.h"
#include "model/PostThreadWithToolsResponse.h"
#include "diagnostics/CrashReporter.h"
#include "platform/network/NetworkSession.h"
#include "base/PlatformService.h"
#include "platform/workspace/UrlOpener.h"
#include "server/Authentication.h"
#include "server/CancellationToken.h"
#include "server/NetworkError.h"
#include "server/ReplyBody.h"
#include "server/ReplyEvent.h"
#include "server/ReplyPointer.h"
#include "server/StreamingTextDecoder.h"
#include "server/UploadDelegate.h"
#include "settings/ServiceSettings.h"

#include <QAbstractNetworkCache>
#include <QCoro/QCoroSignal>
#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimeZone>

#include <cstdio>

namespace {

const QString category = QStringLiteral("ServerAPI");


// Throws when no session is installed, so callers can use the reference without a test. Needs to
// be called before anything that should not happen without a session, such as opening the file in
// postRawUpload().
QNetworkAccessManager &network()
{
    NetworkSession *session = PlatformService<NetworkSession>::get();
    if (!session)
        throw TextError(QStringLiteral("No network session is installed"));
    return session->manager();
}

// The session's time-out: 60 seconds unless a test shortens it.
int requestTimeout()
{
    // The fallback merely lets makeRequest() complete without a session; the network() call that
    // follows it then throws.
    const NetworkSession *session = PlatformService<NetworkSession>::get();
    return session ? session->requestTimeout() : requestTimeoutMilliseconds;
}

// The test comes first because finished is not emitted again for a reply that has already ended,
// for instance one aborted just before in postRawUpload(); awaiting the signal then would leave
// the coroutine suspended for good.
QCoro::Task<void> waitUntilFinished(QNetworkReply *reply)
{
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
}

// Owns a reply just made, its buffer bounded.
ReplyPointer sent(QNetworkReply *reply)
{
    // Set before control goes back to the event loop, so the bound is in place before the body
    // starts to arrive.
    ReplyBody::boundReadBuffer(*reply);
    return ReplyPointer(reply);
}

// Renders a body on one line for the debug log and keeps a missing body apart from an empty one:
// no value gives nil, an empty text gives Optional(""), and a text of two lines, a and b, gives
// Optional("a\nb") with the line break spelled out.
QString debugRendering(const std::optional<QString> &body)
{
    if (!body)
        return QStringLiteral("nil");
    QString escaped;
    escaped.reserve(body->size());
    for (const QChar character : *body) {
        switch (character.unicode()) {
        case u'"': escaped += QStringLiteral("\\\""); break;
        case u'\\': escaped += QStringLiteral("\\\\"); break;
        case u'\n': escaped += QStringLiteral("\\n"); break;
        case u'\r': escaped += QStringLiteral("\\r"); break;
        case u'\t': escaped += QStringLiteral("\\t"); break;
        default: escaped += character;
        }
    }
    return QStringLiteral("Optional(\"") + escaped + QStringLiteral("\")");
}

// Leaves early when debug logging is off, which spares the conversion of the whole body to text.
void logRequestBody(const std::optional<QByteArray> &body, const QNetworkRequest &request)
{
    if (!Log::isDebugEnabled(category))
        return;
    // Headers carry the token and the key; only the body and the address go to the log.
    Log::debug(QStringLiteral("body=") + (body ? QString::fromUtf8(*body) : QStringLiteral("nil"))
                   + QStringLiteral(" request=") + request.url().toString(),
               category);
}

// The status of an HTTP answer; throws for an answer that is not one and for 401.
int checkedStatus(const QString &endpoint, const QNetworkReply &response)
{
    const QVariant status = response.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw TextError(QStringLiteral("Expected HTTPURLResponse from ") + endpoint);
    // 401 has its own exception type so that a caller can tell a refused token from other
    // failures. It is tested here, ahead of the comparison with 200 in both checkResponse()
    // overloads, which would otherwise report it as a plain status text.
    if (status.toInt() == 401)
        throw CorvaneUnauthenticatedError();
    return status.toInt();
}

void logGoodAnswer(const QString &endpoint, const std::optional<QString> &body)
{
    Log::debug(endpoint + QStringLiteral(": ") + debugRendering(body), category);
}

// The status text; the body it ends with is cut to what an alert shows.
TextError statusError(const QString &endpoint, int statusCode, const std::optional<QString> &body)
{
    // With status 500 and the body busy, the text for POST /api/threads reads: Expected POST
    // /api/threads to return 200, got 500: busy. Without a body it ends after the number.
    QString text = QStringLiteral("Expected ") + endpoint + QStringLiteral(" to return 200, got ") + QString::number(statusCode);
    if (body)
        text += QStringLiteral(": ") + AlertText::shortened(*body);
    return TextError(text);
}

// The bytes as text for an error, decoding only the part that is kept: a character takes at most
// four bytes, so this prefix holds more characters than an error text keeps.
QString bodyForError(const QByteArray &data)
{
    // The cut may fall inside a character, but that costs at most three bytes, so at least
    // maximumCharacters + 1 whole characters still come before it. The qMin keeps first() within a
    // body shorter than the prefix.
    return AlertText::shortened(QString::fromUtf8(data.first(qMin(data.size(), 4 * (AlertText::maximumCharacters + 1)))));
}

QNetworkRequest jsonPost(QNetworkRequest request)
{
    request.setRawHeader("Content-Type", "application/json");
    return request;
}

// Sends a JSON body and reads the whole answer; a transport failure is thrown as it is.
QCoro::Task<std::pair<ReplyPointer, QByteArray>> postJson(QString endpoint, QNetworkRequest request, QByteArray body)
{
    // The status is left to the caller, which is why the reply is handed back along with its
    // bytes: checkResponse() still has to read the status from it.
    logRequestBody(body, request);
    ReplyPointer reply = sent(network().post(jsonPost(std::move(request)), body));
    QByteArray data = co_await ReplyBody::read(reply.get(), endpoint);
    // read() returns normally when a connection breaks and hands over what had arrived, so a cut
    // answer has to be caught here, before its bytes are taken for a complete one.
    if (NetworkError::isTransportFailure(*reply))
        throw NetworkError::of(*reply);
    co_return std::pair{std::move(reply), std::move(data)};
}

// Called once the request is made, so that the metadata carries the moment of sending.
QByteArray threadRequestBody(QList<Message> messages, const std::optional<Activity> &activity)
{
    std::optional<PostThreadActivityMetadata> metadata;
    if (activity)
        metadata = ServerAPI::activityMetadata(*activity);
    return PostThreadRequest{std::move(messages), std::move(metadata)}.toJson();
}

// Holds the one device token of the process, made on first use. The reference it returns may be
// used only while deviceTokenMutex() is held.
std::optional<QString> &deviceToken()
{
    static std::optional<QString> token;
    return token;
}

QMutex &deviceTokenMutex()
{
    static QMutex mutex;
    return mutex;
}

} // namespace

// Builds the request the other methods start from, with the token, the key, the time-out and the
// redirect policy in place. The path is appended to the host as it stands, so it has to bring its
// own leading slash. Throws before anything is sent when no token is available or the address is
// unusable.
QCoro::Task<QNetworkRequest> ServerAPI::makeRequest(QString path)
{
    const QString base = ServiceSettings::serverHost();
    const QString accessToken = co_await Authentication::accessToken();
    const QString address = base + path;
    // Strict mode rejects a malformed address where Qt's default mode would try to repair it. A
    // relative address counts as valid for QUrl, so a host setting without a scheme or a host name
    // has to be caught by the two extra tests.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        throw TextError(QStringLiteral("Invalid url ") + address);

    QNetworkRequest request(url);
    // The default for all calls; getIntegrationSpecs() replaces it with its own choice.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    // Counts the time without any transfer, not the length of the call, so a long stream may run
    // on as long as bytes keep coming. NetworkError::causeOf() reads the value back from the
    // request for its text.
    request.setTransferTimeout(requestTimeout());
    // A redirect would take the token and the key (and the body) wherever it points: none is
    // followed, and its status ends the call like any other that is not 200.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("x-corvane-auth", accessToken.toUtf8());
    request.setRawHeader("x-api-key", ServiceSettings::apiKey().toUtf8());
    co_return request;
}

// For callers that have no body to show, or whose body is still unread. Returns normally for
// status 200 alone.
void ServerAPI::checkResponse(const QString &endpoint, const std::optional<QString> &body, const QNetworkReply &response)
{
    const int statusCode = checkedStatus(endpoint, response);
    if (statusCode != 200)
        throw statusError(endpoint, statusCode, body);
    if (Log::isDebugEnabled(category))
        logGoodAnswer(endpoint, body);
}

void ServerAPI::checkResponse(const QString &endpoint, const QByteArray &data, const QNetworkReply &response)
{
    // Only the debug line needs the whole body as text.
    const int statusCode = checkedStatus(endpoint, response);
    // The whole body is at hand here, but just the prefix that an error text can use gets decoded.
    if (statusCode != 200)
        throw statusError(endpoint, statusCode, bodyForError(data));
    if (Log::isDebugEnabled(category))
        logGoodAnswer(endpoint, QString::fromUtf8(data));
}

// Checks the status of a reply whose body is still arriving. For a 200 it returns without touching
// the body, which stays in the reply for the caller to stream. For other statuses it waits for the
// rest of the answer, because the backend's explanation is in there, and adds it to the error.
QCoro::Task<void> ServerAPI::checkStreamingResponse(QString endpoint, QNetworkReply *response)
{
    QString failure;
    try {
        checkResponse(endpoint, std::nullopt, *response);
        co_return;
    } catch (const std::exception &error) {
        // Only the text is kept here, since C++ does not allow co_await inside a catch handler;
        // the body is read after the handler has ended.
        failure = describeError(error);
    }
    const QByteArray rest = co_await ReplyBody::read(response, endpoint);
    // An error answer carries a status other than 200, so by the rule of isTransportFailure() a
    // break in its body is not thrown here, and the status with the part that arrived is reported
    // instead.
    if (NetworkError::isTransportFailure(*response))
        throw NetworkError::of(*response);
    throw TextError(failure + QStringLiteral(": ") + bodyForError(rest));
}

// Sends a file as the raw request body and returns the decoded answer. UploadDelegate follows the
// reply and hands progress to didSendBodyData; the coroutine sleeps until the reply ends and then
// sorts out the result. Cancelling aborts the reply, which ends that wait and comes out as a
// NetworkError.
QCoro::Task<PostRawUploadResponse> ServerAPI::postRawUpload(QUrl fileUrl, QString contentType,
                                           std::function<void(const DidSendBodyDataInfo &)> didSendBodyData,
                                           std::shared_ptr<CancellationToken> cancellation)
{
    QNetworkRequest request = co_await makeRequest(QStringLiteral("/api/raw-upload"));
    request.setRawHeader("Content-Type", contentType.toUtf8());
    request.setRawHeader("Content-Disposition", "attachment; filename=" + fileUrl.fileName().toUtf8());

    // The file is opened only once there is a session to send it, and the reply owns it then.
    QNetworkAccessManager &manager = network();
    auto file = std::make_unique<QFile>(fileUrl.toLocalFile());
    if (!file->open(QIODevice::ReadOnly))
        throw TextError(QStringLiteral("Failed to POST ") + file->errorString());
    request.setHeader(QNetworkRequest::ContentLengthHeader, file->size());

    ReplyPointer reply = sent(manager.post(request, file.get()));
    // The device has to outlive the transfer, so ownership moves from the unique_ptr to the reply,
    // and the file goes when the reply is deleted. Until post() has returned, the unique_ptr would
    // still free it on an exception.
    file.release()->setParent(reply.get()); // read from disk as it goes out
    QByteArray receivedData;
    std::optional<QNetworkReply::NetworkError> error;
    // The completion callback writes into locals of this coroutine. If the coroutine is dropped
    // midway, ReplyPointer disconnects the reply's signals before aborting, so that the abort does
    // not write into a frame that is going away.
    const auto *delegate = new UploadDelegate(reply.get(), std::move(didSendBodyData),
                                              [&receivedData, &error](const QByteArray &data,
                                                                      const std::optional<QNetworkReply::NetworkError> &failure) {
                                                  receivedData = data;
                                                  error = failure;
                                              },
                                              ReplyBody::limits().bodyBytes);
    if (cancellation) {
        // The reply is the receiver, so the connection ends with it and a later cancel() reaches
        // nothing.
        QObject::connect(cancellation.get(), &CancellationToken::cancelled, reply.get(), &QNetworkReply::abort);
        // cancel() emits its signal once. A token cancelled while makeRequest() was waiting has
        // already fired, and the connection above would not hear of it; the flag catches that
        // case.
        if (cancellation->isCancelled())
            reply->abort();
    }
    co_await waitUntilFinished(reply.get());

    // Tested before the network error, so that an oversized answer is reported as such whatever
    // error the reply ended with.
    if (delegate->exceededBodyLimit())
        throw TextError(ReplyBody::bodyLimitText(QStringLiteral("POST /api/raw-upload")));
    if (error) {
        // Qt reports its time-out and an abort with the same code. Passing the token's state keeps
        // a cancelled upload from being described as a time-out.
        const NetworkError failure = NetworkError::of(*reply, cancellation && cancellation->isCancelled());
        throw NetworkError(failure.code(), QStringLiteral("Failed to POST ") + failure.description());
    }
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        throw TextError(QStringLiteral("Expected HTTPURLResponse"));
    // An empty body is passed as no body, so the status text does not end in a bare colon and the
    // debug line shows nil.
    if (receivedData.isEmpty())
        checkResponse(QStringLiteral("POST /api/raw-upload"), std::nullopt, *reply);
    else
        checkResponse(QStringLiteral("POST /api/raw-upload"), receivedData, *reply);
    co_return PostRawUploadResponse::fromJson(receivedData);
}

QCoro::Task<TextMap<IntegrationSpec>> ServerAPI::getIntegrationSpecs()
{
    QNetworkRequest request = co_await makeRequest(QStringLiteral("/api/integration-specs"));
    // Cache first: a held answer is used whatever its age; the cache is emptied at every launch.
    QNetworkAccessManager &manager = network();
    // AlwaysCache fails when nothing is held, so it is chosen only after the cache has shown an
    // entry for this address. The first call finds none, goes out with PreferCache and fills the
    // cache if the answer may be stored.
    const bool cached = manager.cache() && manager.cache()->metaData(request.url()).isValid();
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         cached ? QNetworkRequest::AlwaysCache : QNetworkRequest::PreferCache);

    const QString endpoint = QStringLiteral("GET /api/integration-specs");
    ReplyPointer reply = sent(manager.get(request));
    const QByteArray data = co_await ReplyBody::read(reply.get(), endpoint);
    if (NetworkError::isTransportFailure(*reply))
        throw NetworkError::of(*reply);
    checkResponse(endpoint, data, *reply);
    try {
        // Decoding happens inside the try so that a bad entry is removed before the error goes on.
        // The next call then finds no entry and asks the network again. Other failures pass
        // through without touching the cache.
        co_return IntegrationSpecsResponse::fromJson(data).integrationSpecs;
    } catch (const DecodingError &) {
        // A 200 that is not the catalogue (a captive portal's page) must not answer every later call.
        if (manager.cache())
            manager.cache()->remove(request.url());
        throw;
    }
}

// Posts the thread and waits for the complete answer, unlike postThread(), which hands the text
// over while it arrives.
QCoro::Task<ResponseWithToolCalls> ServerAPI::postThreadWithTools(QList<Message> messages,
                                                                  std::optional<Activity> activity)
{
    const QNetworkRequest request = co_await makeRequest(QStringLiteral("/api/threads-tools"));
    const QByteArray body = threadRequestBody(std::move(messages), activity);
    const QString endpoint = QStringLiteral("POST /api/threads-tools");
    const auto [reply, data] = co_await postJson(endpoint, request, body);
    checkResponse(endpoint, data, *reply);
    co_return PostThreadWithToolsResponse::fromJson(data).responseWithToolCalls;
}

// Streams the reply text to onCharacter. There are three stages: wait for the status, let
// checkStreamingResponse() judge it, then feed the bytes to the decoder as they come. The caller
// may already have received text when this throws, as a break or the size limit can come late in
// the stream.
QCoro::Task<void> ServerAPI::postThread(QList<Message> messages, std::optional<Activity> activity,
                                        CharacterHandler onCharacter)
{
    const QNetworkRequest request = co_await makeRequest(QStringLiteral("/api/threads"));
    const QByteArray body = threadRequestBody(std::move(messages), activity);
    logRequestBody(body, request);
    ReplyPointer reply = sent(network().post(jsonPost(request), body));

    // Wakes on each event of the reply until the status is known or the reply has ended without
    // one, so a refused connection does not leave the loop waiting.
    while (!reply->isFinished() && !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        co_await ReplyEvent(reply.get());
    const QString endpoint = QStringLiteral("POST /api/threads");
    // Covers a reply that ended with no status at all. One that broke after a 200 goes on, so that
    // the text already received is delivered before the failure is thrown at the end.
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() && NetworkError::isTransportFailure(*reply))
        throw NetworkError::of(*reply);
    co_await checkStreamingResponse(endpoint, reply.get());

    const qint64 limit = ReplyBody::limits().streamedBytes;
    qint64 received = 0;
    // One decoder serves the whole stream, because a character of several bytes can be split
    // between two chunks.
    StreamingTextDecoder decoder;
    for (;;) {
        if (reply->bytesAvailable() > 0) {
            const QByteArray bytes = reply->readAll();
            // A reply that exactly fills the limit passes. With a limit of 100 and 90 bytes
            // received, a chunk of 10 is accepted, while a chunk of 25 has its first 10 bytes
            // delivered before the error is thrown.
            if (received + bytes.size() > limit) {
                // The reply up to the limit is handed over and stays with the caller, as when the
                // stream breaks.
                decoder.feed(bytes.first(limit - received), onCharacter);
                decoder.finish(onCharacter);
                throw TextError(ReplyBody::streamedLimitText(endpoint));
            }
            received += bytes.size();
            decoder.feed(bytes, onCharacter);
            continue;
        }
        // Reached only with the buffer empty, so bytes that came together with the end are not
        // lost.
        if (reply->isFinished())
            break;
        co_await ReplyEvent(reply.get());
    }
    // A stream that breaks has ended too: its last character arrived and is kept with the rest.
    decoder.finish(onCharacter);
    if (NetworkError::isTransportFailure(*reply))
        throw NetworkError::of(*reply);
}

// Runs one action of an integration. The arguments go out as a nested JSON object, and the answer
// comes back as a map of untyped JSON values, since its members depend on the action.
QCoro::Task<JSONValue::Object> ServerAPI::executeAction(ActionIntent intent)
{
    const QNetworkRequest request = co_await makeRequest(QStringLiteral("/api/execute-action"));
    const JSONValue::Object members{
        {QStringLiteral("integrationKey"), JSONValue::fromString(intent.integrationKey)},
        {QStringLiteral("actionKey"), JSONValue::fromString(intent.actionKey)},
        {QStringLiteral("actionParams"), JSONValue::fromObject(intent.arguments)},
    };
    const QByteArray body = JSONValue::fromObject(members).compactJSONString().toUtf8();
    const QString endpoint = QStringLiteral("POST /api/execute-action");
    const auto [reply, data] = co_await postJson(endpoint, request, body);
    checkResponse(endpoint, data, *reply);
    co_return JsonDecoder::decodeDocument(data, [](JsonDecoder &decoder, const JsonNode &json) {
        return decoder.map<&JSONValue::decode>(json);
    });
}

// Registers a capture and returns what the backend says about it, including the page address and
// the upload target used by uploadRecording(). Failures after the request is built are rethrown as
// text that names this call; errors of makeRequest() and of the final decoding keep their own
// type.
QCoro::Task<CaptureResponse> ServerAPI::createCapture(QString name, QString contentType)
{
    QNetworkRequest request = co_await makeRequest(QStringLiteral("/api/captures"));
    request.setRawHeader("content-type", "application/json");
    const std::optional<QString> deviceId = deviceTokenString();

    QByteArray body;
    try {
        JsonWriter writer;
        writer.beginObject();
        writer.key(QLatin1StringView("name")).string(name);
        writer.key(QLatin1StringView("contentType")).string(contentType);
        // The key is written even without a token, with null as its value:
        // {"name":"a.mov","contentType":"video/quicktime","deviceId":null}.
        writer.key(QLatin1StringView("deviceId"));
        if (deviceId)
            writer.string(*deviceId);
        else
            writer.null();
        writer.endObject();
        body = writer.take();
    } catch (const std::exception &error) {
        throw TextError(QStringLiteral("serializing request body for POST /api/captures failed: ") + describeError(error));
    }

    const QString wrapping = QStringLiteral("failed to POST to /api/captures: ");
    ReplyPointer reply = sent(network().post(request, body));
    QByteArray data;
    QString readFailure;
    try {
        data = co_await ReplyBody::read(reply.get(), QStringLiteral("POST /api/captures"));
    } catch (const std::exception &error) {
        readFailure = describeError(error);
    }
    if (!readFailure.isEmpty())
        throw TextError(wrapping + readFailure);
    // The cause is taken as text because the prefix has to go in front of it; NetworkError::of()
    // would carry the bare description.
    if (NetworkError::isTransportFailure(*reply))
        throw TextError(wrapping + NetworkError::causeOf(*reply));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw TextError(wrapping + QStringLiteral("expected HTTPURLResponse from POST /api/captures"));
    if (status.toInt() != 200) {
        // A 503 with the body busy gives: failed to POST to /api/captures: expected POST
        // /api/captures to return 200; statusCode=503 data=busy.
        throw TextError(wrapping + QStringLiteral("expected POST /api/captures to return 200; statusCode=")
                        + QString::number(status.toInt()) + QStringLiteral(" data=") + bodyForError(data));
    }
    co_return CaptureResponse::fromJson(data);
}

// Creates the capture, opens its page in the browser and starts the upload, in that order, because
// both addresses come from the capture. Success means that this start-up went through, not that
// the file has arrived: the upload runs on after the return and reports through setState and
// uploadFailed.
QCoro::Task<Outcome> ServerAPI::uploadRecording(QUrl fileUrl, QString contentType, RecordingState::Action cancel,
                                                StateSetter setState, UploadFailureHandler uploadFailed,
                                                std::shared_ptr<CancellationToken> cancellation)
{
    setState(RecordingState{RecordingState::CreatingCapture{cancel}});

    std::optional<CaptureResponse> capture;
    QString failure;
    try {
        capture = co_await createCapture(fileUrl.fileName(), contentType);
    } catch (const std::exception &error) {
        failure = QStringLiteral("createCapture failed: ") + describeError(error);
    }
    if (!capture) {
        if (CrashReporter *reporter = PlatformService<CrashReporter>::get())
            reporter->captureMessage(failure);
        co_return Outcome::failure(failure);
    }
    // Cancelling during createCapture() takes effect here, before the browser opens. The token is
    // not consulted after this point; the states passed to setState carry the cancel action
    // instead.
    if (cancellation && cancellation->isCancelled())
        co_return Outcome::failure(QStringLiteral("cancelled before upload"));

    // No progress value yet, as nothing has been sent.
    setState(RecordingState{RecordingState::Uploading{cancel, std::nullopt}});
    // The address comes from the server; only a web page goes to the browser.
    const QString scheme = capture->url.scheme().toLower();
    // A file: address, for example, is logged by its scheme and not opened. The upload below still
    // goes ahead, as it does not depend on the page.
    if (scheme != u"http" && scheme != u"https") {
        Log::report(QStringLiteral("uploadRecording(fileURL:contentType:cancel:setState:) did not open the capture page, "
                                   "its address is not http or https but ")
                        + (scheme.isEmpty() ? QStringLiteral("relative") : scheme + u':'),
                    category, false);
    } else if (UrlOpener *opener = PlatformService<UrlOpener>::get()) {
        opener->openUrl(capture->url);
    }
    if (DirectUploader *uploader = PlatformService<DirectUploader>::get()) {
        // The callbacks hold copies of the handlers, since they run after this coroutine has
        // returned and its parameters are gone.
        uploader->startUpload(capture->upload.url, fileUrl.toLocalFile(), DirectUploadOptions{},
                              [setState, cancel](const DirectUploadStatus &status) {
                                  reportUploadProgress(status, setState, cancel);
                              },
                              [setState, uploadFailed](const std::optional<QString> &failure) {
                                  // No text means the upload ended without a failure, and nothing
                                  // is reported.
                                  if (!failure)
                                      return;
                                  setState(RecordingState{RecordingState::NotRecording{}});
                                  // The handler may be empty, and calling an empty std::function
                                  // throws. The state is reset first, so the handler runs when
                                  // recording is already shown as over.
                                  if (uploadFailed)
                                      uploadFailed(*failure);
                              });
    }
    co_return Outcome::success();
}

// Passes one status on to the interface. A status without progress prints 0 / 0 but reaches
// setState as no value, so an unknown amount stays distinct from zero bytes sent.
void ServerAPI::reportUploadProgress(const DirectUploadStatus &status, const StateSetter &setState,
                                     const RecordingState::Action &cancel)
{
    const qint64 completed = status.progress ? status.progress->completedUnitCount : 0;
    const qint64 total = status.progress ? status.progress->totalUnitCount : 0;
    std::printf("Uploaded %lld / %lld\n", static_cast<long long>(completed), static_cast<long long>(total));
    // Standard output is usually held back when it goes to a pipe or a file; flushing makes the
    // line appear at once.
    std::fflush(stdout);
    setState(RecordingState{RecordingState::Uploading{cancel, status.progress}});
}

// Describes the current activity together with the moment and the zone of the call. The clock is
// read once, so the time and its offset belong to the same instant.
PostThreadActivityMetadata ServerAPI::activityMetadata(const Activity &activity)
{
    const QDateTime now = QDateTime::currentDateTime();
    PostThreadActivityMetadata metadata = std::visit(
        [](const auto &current) {
            PostThreadActivityMetadata fields{current.title, current.bundleID, std::nullopt, std::nullopt, std::nullopt};
            // UnknownActivity has no url member, so the access must be dropped at compile time; an
            // ordinary if would not compile for that type.
            if constexpr (!std::is_same_v<std::decay_t<decltype(current)>, UnknownActivity>)
                fields.url = current.url;
            return fields;
        },
        activity);
    // Qt writes a plain local time without its offset. Converting to a fixed offset adds it and
    // keeps the clock reading: 14:30:00.250 two hours ahead of UTC becomes 14:30:00.250+02:00.
    metadata.localDateTime = now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs);
    // The zone's name, such as Europe/Berlin, says what the offset cannot, as several zones share
    // one offset.
    metadata.timezone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    return metadata;
}

// Returns a copy made while the lock is held, so a later change of the token does not affect the
// caller.
std::optional<QString> ServerAPI::deviceTokenString()
{
    const QMutexLocker locker(&deviceTokenMutex());
    return deviceToken();
}

// An empty optional clears the token, and createCapture() sends null from then on. A capture
// already being sent keeps the value it read.
void ServerAPI::setDeviceTokenString(std::optional<QString> token)
{
    const QMutexLocker locker(&deviceTokenMutex());
    deviceToken() = std::move(token);
}
