#include "DevelopmentRoutes.h"

#include "HttpExchange.h"
#include "LoopbackBackend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>

#include <map>

namespace {

struct UploadTarget
{
    qint64 received = 0;
    qint64 total = -1;
};

} // namespace

// What the routes share: the uploads so far and the injected chunk failures.
struct DevelopmentRoutes::State
{
    DevelopmentRoutes::Options options;
    int captureCount = 0;
    std::map<QString, UploadTarget> uploads;
    int failingChunks = 0;
    int failingStatus = 500;
};

namespace {

using RouteState = DevelopmentRoutes::State;

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString lastUserText(const QByteArray &body)
{
    const QJsonArray messages = QJsonDocument::fromJson(body).object().value(u"messages").toArray();
    for (qsizetype index = messages.size() - 1; index >= 0; --index) {
        const QJsonObject object = messages.at(index).toObject();
        if (object.value(u"role").toString() != u"user")
            continue;
        QStringList texts;
        for (const QJsonValue &part : object.value(u"content").toArray()) {
            if (part.toObject().value(u"type").toString() == u"text")
                texts.append(part.toObject().value(u"text").toString());
        }
        return texts.join(u'\n');
    }
    return {};
}

QJsonObject echoIntegration()
{
    const QJsonObject textInput{{"key", "text"}, {"displayType", "string"}, {"name", "Text"},
                                {"description", "What the action sends back"}, {"required", true}};
    const QJsonObject echoAction{{"name", "Echo"},
                                 {"description", "Returns its arguments"},
                                 {"credentialTypes", QJsonArray{}},
                                 {"inputSchemas", QJsonArray{textInput}},
                                 {"outputSchemas", QJsonArray{textInput}}};
    return QJsonObject{{"name", "Echo"},
                       {"version", "1.0.0"},
                       {"platformVersion", "1"},
                       {"logoUrl", ""},
                       {"websiteUrl", "http://127.0.0.1/"},
                       {"credentialTypes", QJsonArray{}},
                       {"actions", QJsonObject{{"echo", echoAction}}}};
}

// Only the last path component, so an uploaded name cannot leave the storage folder.
QString safeFileName(const QString &name)
{
    QString base = QFileInfo(name).fileName();
    base.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9 ._-]")));
    return base.isEmpty() || base.startsWith(u'.') ? QStringLiteral("upload.bin") : base;
}

bool isAuthorized(const RouteState &state, const RecordedRequest &request)
{
    return !state.options.requireAccessToken || !request.header("x-corvane-auth").isEmpty();
}

ScriptedReply streamedMarkdown(const RouteState &state, const QString &userText)
{
    const QString quoted = userText.isEmpty() ? QStringLiteral("(nothing)") : userText;
    const QByteArray text = (QStringLiteral("You wrote:\n\n> ") + QString(quoted).replace(u'\n', QStringLiteral("\n> "))
                             + QStringLiteral("\n\nHere it is as a code block:\n\n```text\n") + quoted
                             + QStringLiteral("\n```\n"))
                                .toUtf8();
    ScriptedReply reply;
    reply.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/plain; charset=utf-8")});
    for (qsizetype offset = 0; offset < text.size(); offset += state.options.streamPieceBytes)
        reply.pieces.append({text.mid(offset, state.options.streamPieceBytes), state.options.streamPieceDelayMs});
    return reply;
}

ScriptedReply storeChunk(RouteState &state, const RecordedRequest &request, const QString &captureId)
{
    if (state.failingChunks > 0) {
        --state.failingChunks;
        return ScriptedReply::text(state.failingStatus, "chunk refused");
    }
    UploadTarget &target = state.uploads[captureId];
    static const QRegularExpression rangePattern(QStringLiteral("^bytes (\\d+)-(\\d+)/(\\d+)$"));
    const QRegularExpressionMatch range = rangePattern.match(QString::fromLatin1(request.header("Content-Range")));
    qint64 first = 0;
    qint64 total = request.bodySize;
    if (range.hasMatch()) {
        first = range.captured(1).toLongLong();
        total = range.captured(3).toLongLong();
        if (first == 0)
            target = UploadTarget(); // the same target uploaded again starts over
        if (range.captured(2).toLongLong() - first + 1 != request.bodySize || first != target.received)
            return ScriptedReply::text(400, "unexpected Content-Range");
    }
    if (!state.options.storageDirectory.isEmpty()) {
        QFile file(QDir(state.options.storageDirectory).filePath(QStringLiteral("recordings/") + captureId + QStringLiteral(".mp4")));
        QDir().mkpath(QFileInfo(file).absolutePath());
        if (file.open(first == 0 ? QIODevice::WriteOnly : QIODevice::ReadWrite) && file.seek(first))
            file.write(request.body);
    }
    target.received = first + request.bodySize;
    target.total = total;
    return ScriptedReply::text(target.received < total ? 308 : 200, "");
}

} // namespace

namespace {

QString feedVersion(const RouteState &state, const RecordedRequest &request)
{
    const QString requested = request.query().queryItemValue(QStringLiteral("version"), QUrl::FullyDecoded);
    return requested.isEmpty() ? state.options.appcastVersion : requested;
}

// One build: the version asked for, its notes and a download address on this server.
QByteArray appcastFeed(const QString &baseAddress, const QString &version)
{
    const QString escaped = version.toHtmlEscaped();
    const QString download = (baseAddress + QStringLiteral("/downloads/corvane-") + QString::fromUtf8(QUrl::toPercentEncoding(version))
                              + QStringLiteral(".tar.gz")).toHtmlEscaped();
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<rss version=\"2.0\" xmlns:corvane=\"urn:corvane:appcast\"><channel>\n"
                          "<title>Corvane (development)</title>\n"
                          "<item><title>Corvane %1</title><corvane:version>%1</corvane:version>\n"
                          "<description>Development build %1 from the local backend.</description>\n"
                          "<enclosure url=\"%2\" type=\"application/gzip\"/></item>\n"
                          "</channel></rss>\n")
        .arg(escaped, download)
        .toUtf8();
}

} // namespace

DevelopmentRoutes::DevelopmentRoutes(LoopbackBackend &backend, Options options)
    : m_state(std::make_shared<State>())
{
    const std::shared_ptr<State> state = m_state;
    state->options = std::move(options);
    LoopbackBackend *server = &backend;
    const auto unauthorized = [] { return ScriptedReply::text(401, "missing access token"); };

    backend.setHandler("POST", QStringLiteral("/api/threads"), [state, unauthorized](const RecordedRequest &request) {
        return isAuthorized(*state, request) ? streamedMarkdown(*state, lastUserText(request.body)) : unauthorized();
    });

    backend.setHandler("POST", QStringLiteral("/api/threads-tools"), [state, unauthorized](const RecordedRequest &request) {
        if (!isAuthorized(*state, request))
            return unauthorized();
        const QJsonObject intent{{"actionKey", "echo"}, {"integrationKey", "echo"},
                                 {"arguments", QJsonObject{{"text", lastUserText(request.body)}}},
                                 {"dynamicOptions", QJsonObject{}}};
        const QJsonObject response{{"message", QJsonObject{{"content", "Here is an action you can run."}}},
                                   {"actionIntents", QJsonArray{intent}}};
        return ScriptedReply::json(200, compact({{"responseWithToolCalls", response}}));
    });

    backend.setHandler("GET", QStringLiteral("/api/integration-specs"), [state, unauthorized](const RecordedRequest &request) {
        if (!isAuthorized(*state, request))
            return unauthorized();
        return ScriptedReply::json(200, compact({{"integrationSpecs", QJsonObject{{"echo", echoIntegration()}}}}))
            .withHeader("Cache-Control", "private, max-age=3600");
    });

    backend.setHandler("POST", QStringLiteral("/api/execute-action"), [state, unauthorized](const RecordedRequest &request) {
        if (!isAuthorized(*state, request))
            return unauthorized();
        return ScriptedReply::json(200, compact(QJsonDocument::fromJson(request.body).object().value(u"actionParams").toObject()));
    });

    backend.setHandler("POST", QStringLiteral("/api/raw-upload"), [state, server, unauthorized](const RecordedRequest &request) {
        if (!isAuthorized(*state, request))
            return unauthorized();
        const QString disposition = QString::fromUtf8(request.header("Content-Disposition"));
        const QString name = safeFileName(disposition.section(QStringLiteral("filename="), 1));
        if (!state->options.storageDirectory.isEmpty()) {
            QDir().mkpath(state->options.storageDirectory + QStringLiteral("/uploads"));
            QFile file(state->options.storageDirectory + QStringLiteral("/uploads/") + name);
            if (file.open(QIODevice::WriteOnly))
                file.write(request.body);
        }
        return ScriptedReply::json(200, compact({{"url", server->baseAddress() + QStringLiteral("/files/")
                                                       + QString::fromLatin1(QUrl::toPercentEncoding(name))}}));
    });

    backend.setHandler("GET", QStringLiteral("/files/*"), [state](const RecordedRequest &request) {
        QFile file(state->options.storageDirectory + QStringLiteral("/uploads/")
                   + safeFileName(QUrl::fromPercentEncoding(request.path().toUtf8())));
        if (state->options.storageDirectory.isEmpty() || !file.open(QIODevice::ReadOnly))
            return ScriptedReply::text(404, "no such file");
        return ScriptedReply::text(200, file.readAll(), "application/octet-stream");
    });

    backend.setHandler("POST", QStringLiteral("/api/captures"), [state, server, unauthorized](const RecordedRequest &request) {
        if (!isAuthorized(*state, request))
            return unauthorized();
        const QString id = QStringLiteral("capture-") + QString::number(++state->captureCount);
        const QJsonObject upload{{"id", QStringLiteral("upload-") + id},
                                 {"url", server->baseAddress() + QStringLiteral("/upload/") + id}};
        return ScriptedReply::json(200, compact({{"upload", upload}, {"id", id},
                                                 {"url", server->baseAddress() + QStringLiteral("/captures/") + id}}));
    });

    backend.setHandler("GET", QStringLiteral("/captures/*"), [](const RecordedRequest &request) {
        return ScriptedReply::text(200, "<html><body><h1>Capture " + request.path().section(u'/', -1).toHtmlEscaped().toUtf8()
                                            + "</h1></body></html>",
                                   "text/html; charset=utf-8");
    });

    backend.setHandler("PUT", QStringLiteral("/upload/*"), [state](const RecordedRequest &request) {
        return storeChunk(*state, request, safeFileName(request.path()));
    });

    backend.setHandler("POST", QStringLiteral("/api/auth"), [](const RecordedRequest &request) {
        const QString token = request.query().queryItemValue(QStringLiteral("retrievalToken"), QUrl::FullyDecoded);
        if (token.isEmpty())
            return ScriptedReply::text(400, "missing retrievalToken");
        return ScriptedReply::text(200, "{}", "application/json")
            .withHeader("Set-Cookie", "accessToken=dev-" + QUrl::toPercentEncoding(token) + "; Path=/; HttpOnly");
    });

    backend.setHandler("GET", QStringLiteral("/appcast.xml"), [state, server](const RecordedRequest &request) {
        return ScriptedReply::text(200, appcastFeed(server->baseAddress(), feedVersion(*state, request)),
                                   "application/rss+xml; charset=utf-8");
    });

    backend.setHandler("GET", QStringLiteral("/link"), [](const RecordedRequest &) {
        const QByteArray token = QUuid::createUuid().toString(QUuid::Id128).toLatin1();
        return ScriptedReply::text(200, "<html><body><a href=\"corvane://auth?retrievalToken=" + token
                                            + "\">Connect this development server</a></body></html>",
                                   "text/html; charset=utf-8");
    });
}

void DevelopmentRoutes::failNextChunks(int count, int status)
{
    m_state->failingChunks = count;
    m_state->failingStatus = status;
}

qint64 DevelopmentRoutes::receivedUploadBytes(const QString &captureId) const
{
    const auto upload = m_state->uploads.find(captureId);
    return upload == m_state->uploads.end() ? 0 : upload->second.received;
}
