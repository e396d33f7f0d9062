#include "server/ServerAPI.h"

#include "diagnostics/CorvaneUnauthenticatedError.h"
#include "diagnostics/Log.h"
#include "diagnostics/TextError.h"
#include "model/DecodingError.h"
#include "model/IntegrationSpecsResponse.h"
#include "model/JsonDecoder.h"
#include "model/JsonWriter.h"
#include "model/PostRawUploadResponse.h"
#include "model/PostThreadRequest.h"
#include "model/PostThreadWithToolsResponse.h"
#include "diagnostics/CrashReporter.h"
#include "platform/network/NetworkSession.h"
#include "base/PlatformService.h"
#include "platform/workspace/UrlOpener.h"
#include "server/Authentication.h"
#include "server/CancellationToken.h"
#include "server/NetworkError.h"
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
    const NetworkSession *session = PlatformService<NetworkSession>::get();
    return session ? session->requestTimeout() : requestTimeoutMilliseconds;
}

QCoro::Task<void> waitUntilFinished(QNetworkReply *reply)
{
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
}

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

void logRequestBody(const std::optional<QByteArray> &body, const QNetworkRequest &request)
{
    // Headers carry the token and the key; only the body and the address go to the log.
    Log::debug(QStringLiteral("body=") + (body ? QString::fromUtf8(*body) : QStringLiteral("nil"))
                   + QStringLiteral(" request=") + request.url().toString(),
               category);
}

QNetworkRequest jsonPost(QNetworkRequest request)
{
    request.setRawHeader("Content-Type", "application/json");
    return request;
}

// Sends a JSON body and waits for the whole answer; a transport failure is thrown naming the endpoint.
QCoro::Task<std::pair<ReplyPointer, QByteArray>> postJson(QString endpoint, QNetworkRequest request, QByteArray body)
{
    logRequestBody(body, request);
    ReplyPointer reply(network().post(jsonPost(std::move(request)), body));
    co_await waitUntilFinished(reply.get());
    if (NetworkError::isTransportFailure(*reply))
        throw NetworkError::of(*reply, endpoint);
    QByteArray data = reply->readAll();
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

QCoro::Task<QNetworkRequest> ServerAPI::makeRequest(QString path)
{
    const QString base = ServiceSettings::serverHost();
    const QString accessToken = co_await Authentication::accessToken();
    const QString address = base + path;
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        throw TextError(QStringLiteral("Invalid url ") + address);

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    request.setTransferTimeout(requestTimeout());
    request.setRawHeader("x-corvane-auth", accessToken.toUtf8());
    request.setRawHeader("x-api-key", ServiceSettings::apiKey().toUtf8());
    co_return request;
}

void ServerAPI::checkResponse(const QString &endpoint, const std::optional<QString> &body, const QNetworkReply &response)
{
    const QVariant status = response.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw TextError(QStringLiteral("Expected HTTPURLResponse from ") + endpoint);
    const int statusCode = status.toInt();
    if (statusCode == 401)
        throw CorvaneUnauthenticatedError();
    if (statusCode == 200) {
        Log::debug(endpoint + QStringLiteral(": ") + debugRendering(body), category);
        return;
    }
    QString text = QStringLiteral("Expected ") + endpoint + QStringLiteral(" to return 200, got ") + QString::number(statusCode);
    if (body)
        text += QStringLiteral(": ") + *body;
    throw TextError(text);
}

void ServerAPI::checkResponse(const QString &endpoint, const QByteArray &data, const QNetworkReply &response)
{
    checkResponse(endpoint, std::optional<QString>(QString::fromUtf8(data)), response);
}

QCoro::Task<void> ServerAPI::checkStreamingResponse(QString endpoint, QNetworkReply *response)
{
    QString failure;
    try {
        checkResponse(endpoint, std::nullopt, *response);
        co_return;
    } catch (const std::exception &error) {
        failure = describeError(error);
    }
    co_await waitUntilFinished(response);
    if (NetworkError::isTransportFailure(*response))
        throw NetworkError::of(*response, endpoint);
    throw TextError(failure + QStringLiteral(": ") + QString::fromUtf8(response->readAll()));
}

QCoro::Task<QUrl> ServerAPI::postRawUpload(QUrl fileUrl, QString contentType,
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

    ReplyPointer reply(manager.post(request, file.get()));
    file.release()->setParent(reply.get()); // read from disk as it goes out
    QByteArray receivedData;
    std::optional<QNetworkReply::NetworkError> error;
    new UploadDelegate(reply.get(), std::move(didSendBodyData),
                       [&receivedData, &error](const QByteArray &data,
                                               const std::optional<QNetworkReply::NetworkError> &failure) {
                           receivedData = data;
                           error = failure;
                       });
    if (cancellation) {
        QObject::connect(cancellation.get(), &CancellationToken::cancelled, reply.get(), &QNetworkReply::abort);
        if (cancellation->isCancelled())
            reply->abort();
    }
    co_await waitUntilFinished(reply.get());

    if (error)
        throw NetworkError::of(*reply, QStringLiteral("POST /api/raw-upload"), cancellation && cancellation->isCancelled());
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        throw TextError(QStringLiteral("Expected HTTPURLResponse"));
    checkResponse(QStringLiteral("POST /api/raw-upload"),
                  receivedData.isEmpty() ? std::nullopt : std::optional<QString>(QString::fromUtf8(receivedData)), *reply);
    co_return PostRawUploadResponse::fromJson(receivedData).url;
}

QCoro::Task<TextMap<IntegrationSpec>> ServerAPI::getIntegrationSpecs()
{
    QNetworkRequest request = co_await makeRequest(QStringLiteral("/api/integration-specs"));
    // Cache first: a held answer is used whatever its age; the cache is emptied at every launch.
    QNetworkAccessManager &manager = network();
    const bool cached = manager.cache() && manager.cache()->metaData(request.url()).isValid();
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         cached ? QNetworkRequest::AlwaysCache : QNetworkRequest::PreferCache);

    ReplyPointer reply(manager.get(request));
    co_await waitUntilFinished(reply.get());
    if (NetworkError::isTransportFailure(*reply))
        throw NetworkError::of(*reply, QStringLiteral("GET /api/integration-specs"));
    const QByteArray data = reply->readAll();
    checkResponse(QStringLiteral("GET /api/integration-specs"), data, *reply);
    try {
        co_return IntegrationSpecsResponse::fromJson(data).integrationSpecs;
    } catch (const DecodingError &) {
        // A 200 that is not the catalogue (a captive portal's page) must not answer every later call.
        if (manager.cache())
            manager.cache()->remove(request.url());
        throw;
    }
}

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

QCoro::Task<void> ServerAPI::postThread(QList<Message> messages, std::optional<Activity> activity,
                                        CharacterHandler onCharacter)
{
    const QNetworkRequest request = co_await makeRequest(QStringLiteral("/api/threads"));
    const QByteArray body = threadRequestBody(std::move(messages), activity);
    logRequestBody(body, request);
    ReplyPointer reply(network().post(jsonPost(request), body));

    while (!reply->isFinished() && !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        co_await ReplyEvent(reply.get());
    const QString endpoint = QStringLiteral("POST /api/threads");
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() && NetworkError::isTransportFailure(*reply))
        throw NetworkError::of(*reply, endpoint);
    co_await checkStreamingResponse(endpoint, reply.get());

    StreamingTextDecoder decoder;
    for (;;) {
        if (reply->bytesAvailable() > 0) {
            decoder.feed(reply->readAll(), onCharacter);
            continue;
        }
        if (reply->isFinished())
            break;
        co_await ReplyEvent(reply.get());
    }
    // A stream that breaks has ended too: its last character arrived and is kept with the rest.
    decoder.finish(onCharacter);
    if (NetworkError::isTransportFailure(*reply))
        throw NetworkError::of(*reply, endpoint);
}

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
    ReplyPointer reply(network().post(request, body));
    co_await waitUntilFinished(reply.get());
    if (NetworkError::isTransportFailure(*reply))
        throw TextError(wrapping + NetworkError::causeOf(*reply));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw TextError(wrapping + QStringLiteral("expected HTTPURLResponse from POST /api/captures"));
    const QByteArray data = reply->readAll();
    if (status.toInt() != 200) {
        throw TextError(wrapping + QStringLiteral("expected POST /api/captures to return 200; statusCode=")
                        + QString::number(status.toInt()) + QStringLiteral(" data=") + QString::fromUtf8(data));
    }
    co_return CaptureResponse::fromJson(data);
}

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
    if (cancellation && cancellation->isCancelled())
        co_return Outcome::failure(QStringLiteral("cancelled before upload"));

    setState(RecordingState{RecordingState::Uploading{cancel, std::nullopt}});
    // The address comes from the server; only a web page goes to the browser.
    const QString scheme = capture->url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https") {
        Log::report(QStringLiteral("uploadRecording(fileURL:contentType:cancel:setState:) did not open the capture page, "
                                   "its address is not http or https but ")
                        + (scheme.isEmpty() ? QStringLiteral("relative") : scheme + u':'),
                    category, false);
    } else if (UrlOpener *opener = PlatformService<UrlOpener>::get()) {
        opener->openUrl(capture->url);
    }
    if (DirectUploader *uploader = PlatformService<DirectUploader>::get()) {
        uploader->startUpload(capture->upload.url, fileUrl.toLocalFile(), DirectUploadOptions{},
                              [setState, cancel](const DirectUploadStatus &status) {
                                  reportUploadProgress(status, setState, cancel);
                              },
                              [setState, uploadFailed](const std::optional<QString> &failure) {
                                  if (!failure)
                                      return;
                                  setState(RecordingState{RecordingState::NotRecording{}});
                                  if (uploadFailed)
                                      uploadFailed(*failure);
                              });
    }
    co_return Outcome::success();
}

void ServerAPI::reportUploadProgress(const DirectUploadStatus &status, const StateSetter &setState,
                                     const RecordingState::Action &cancel)
{
    const qint64 completed = status.progress ? status.progress->completedUnitCount : 0;
    const qint64 total = status.progress ? status.progress->totalUnitCount : 0;
    std::printf("Uploaded %lld / %lld\n", static_cast<long long>(completed), static_cast<long long>(total));
    std::fflush(stdout);
    setState(RecordingState{RecordingState::Uploading{cancel, status.progress}});
}

PostThreadActivityMetadata ServerAPI::activityMetadata(const Activity &activity)
{
    const QDateTime now = QDateTime::currentDateTime();
    PostThreadActivityMetadata metadata = std::visit(
        [](const auto &current) {
            PostThreadActivityMetadata fields{current.title, current.bundleID, std::nullopt, std::nullopt, std::nullopt};
            if constexpr (!std::is_same_v<std::decay_t<decltype(current)>, UnknownActivity>)
                fields.url = current.url;
            return fields;
        },
        activity);
    metadata.localDateTime = now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs);
    metadata.timezone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    return metadata;
}

std::optional<QString> ServerAPI::deviceTokenString()
{
    const QMutexLocker locker(&deviceTokenMutex());
    return deviceToken();
}

void ServerAPI::setDeviceTokenString(std::optional<QString> token)
{
    const QMutexLocker locker(&deviceTokenMutex());
    deviceToken() = std::move(token);
}
