/*
 * Checks what the ServerAPI calls and Authentication::postAuth send, return and report when they
 * fail. A new environment with a scripted backend, settings, keychain and fake services is built
 * for each data row, so tests change it freely. A typical test scripts an answer, runs the call
 * through the Endpoint dispatcher and compares the thrown text or the recorded requests. Tests of
 * endless or absent servers redirect the server host setting instead, which must happen before the
 * call starts. The recording tests take the handlers that the fake uploader stored and play the
 * upload by hand.
 */
#include "ServerTestEnvironment.h"

#include "EndlessServer.h"
#include "EndlessServerThread.h"

#include "BuildConfig.h"
#include "diagnostics/AlertText.h"
#include "diagnostics/CorvaneUnauthenticatedError.h"
#include "model/DecodingError.h"
#include "server/CancellationToken.h"
#include "diagnostics/TextError.h"
#include "server/NetworkError.h"
#include "server/ServerAPI.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTimeZone>
#include <QTimer>

#include <unistd.h>

namespace {

// Global because a Qt message handler is a plain function pointer and cannot capture a local list.
// It outlives the single test, so the test that uses it clears it first.
QList<QString> logged;

void recordLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    logged.append(message);
}

// Each call makes a new random id. The id does not show in the request body, which is why the
// logging test can compare the whole body as fixed text.
Message userMessage(const QString &text)
{
    return Message{QUuid::createUuid(), MessageRole::User, QList<MessageContentPart>{{MessageContentPart::Text{text}}},
                   std::nullopt, std::nullopt};
}

// Builds a text reply whose pieces are sent 20 ms apart, so that the client meets them separately.
// The status stays at the default of ScriptedReply, and a test that needs another one sets it
// afterwards. With `drop` the connection breaks after the last piece instead of ending properly.
ScriptedReply streamed(const QList<QByteArray> &pieces, bool drop = false)
{
    ScriptedReply reply;
    reply.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/plain; charset=utf-8")});
    for (const QByteArray &piece : pieces)
        reply.pieces.append({piece, 20});
    reply.dropAfterPieces = drop;
    return reply;
}

// Returns the characters handed over even if the call fails, because the callback fills the list
// outside of the task. `error` receives the thrown text and is empty after a good reply, so a
// caller can check both halves of a broken stream.
QStringList streamThread(QString *error = nullptr)
{
    QStringList characters;
    const QString text = thrownText([&] {
        awaitTask(ServerAPI::postThread({userMessage(QStringLiteral("hi"))}, std::nullopt,
                                             [&](const QString &character) { characters.append(character); }));
    });
    if (error)
        *error = text;
    return characters;
}

// Standard output of the call, captured at the descriptor.
template <typename Call>
QByteArray standardOutputOf(Call &&call)
{
    // Text already buffered belongs to the real output. Without this flush it would be written
    // into the capture file.
    std::fflush(stdout);
    QTemporaryFile capture;
    capture.open();
    // Keeps a second descriptor for the real output, since dup2 closes the one it replaces.
    const int saved = dup(1);
    dup2(capture.handle(), 1);
    call();
    // Output to a file is buffered, so what the call printed has to be pushed out before
    // descriptor 1 points to the real output again.
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    // Both descriptors share one file position, which stands behind the printed text after the
    // call.
    capture.seek(0);
    return capture.readAll();
}

} // namespace

class ServerApiTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ServerTestEnvironment> env;

    // The QFile closes as it leaves scope, so the bytes are on disk when the path is returned. A
    // second call with the same name replaces the content.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_files.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    // Unlike the environment, this folder is shared by the tests of the class and lasts as long as
    // the test object.
    QTemporaryDir m_files;

    // Unscoped, so that a value converts to int for a test data column and an int column compares
    // directly with an enumerator. Tests cast it back with Endpoint(endpoint) before a call.
    enum Endpoint { RawUpload, IntegrationSpecs, Threads, ThreadsTools, ExecuteAction, Captures, Auth };

    static QList<Message> greeting() { return {userMessage(QStringLiteral("hi"))}; }

    // Gives calls with different arguments and results one shape, so that a data row can choose
    // among them. The path is taken by value because the coroutine may suspend: its frame then
    // owns the string, while a reference to the caller's temporary would dangle.
    static QCoro::Task<void> start(Endpoint endpoint, QString rawUploadPath)
    {
        switch (endpoint) {
        case RawUpload:
            co_await ServerAPI::postRawUpload(QUrl::fromLocalFile(rawUploadPath), QStringLiteral("image/png"), {});
            break;
        case IntegrationSpecs:
            co_await ServerAPI::getIntegrationSpecs();
            break;
        case Threads:
            co_await ServerAPI::postThread(greeting(), std::nullopt, [](const QString &) {});
            break;
        case ThreadsTools:
            co_await ServerAPI::postThreadWithTools(greeting(), std::nullopt);
            break;
        case ExecuteAction:
            co_await ServerAPI::executeAction(ActionIntent{});
            break;
        case Captures:
            co_await ServerAPI::createCapture(QStringLiteral("a.mp4"), QStringLiteral("video/mp4"));
            break;
        case Auth:
            // postAuth returns its failure as an Outcome, whereas the other calls throw. Turning
            // it into an exception lets thrownText read it in the same way.
            if (const Outcome outcome = co_await Authentication::postAuth(QUrl(QStringLiteral("corvane://auth?retrievalToken=r")));
                !outcome.isSuccess())
                throw TextError(outcome.failureText());
            break;
        }
    }

    // Writes the small upload file whatever the endpoint is, although only RawUpload reads it. The
    // task is returned without waiting, which lets a test look at the server while the call is
    // under way.
    QCoro::Task<void> start(Endpoint endpoint) { return start(endpoint, writeFile(QStringLiteral("shot.png"), "png")); }

    // Runs the task to its end in the event loop. An exception of the coroutine comes out here, so
    // tests can catch it around this call.
    void call(Endpoint endpoint) { awaitTask(start(endpoint)); }

    struct EndpointRoute
    {
        Endpoint endpoint;
        const char *name;
        QByteArray method;
        QString path;
    };
    // Includes Auth, which addEndpointRows leaves out. Tests that also expect a text for the link
    // exchange build their rows from this list.
    static QList<EndpointRoute> everyEndpoint()
    {
        return {{RawUpload, "raw upload", "POST", QStringLiteral("/api/raw-upload")},
                {IntegrationSpecs, "integration specs", "GET", QStringLiteral("/api/integration-specs")},
                {Threads, "threads", "POST", QStringLiteral("/api/threads")},
                {ThreadsTools, "threads with tools", "POST", QStringLiteral("/api/threads-tools")},
                {ExecuteAction, "execute action", "POST", QStringLiteral("/api/execute-action")},
                {Captures, "captures", "POST", QStringLiteral("/api/captures")},
                {Auth, "auth", "POST", QStringLiteral("/api/auth")}};
    }

    // Every endpoint answering each status with `body`, and the error text that the call reports.
    static void addStatusRows(std::initializer_list<int> statuses, const QString &body)
    {
        QTest::addColumn<int>("endpoint");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");
        for (const EndpointRoute &route : everyEndpoint()) {
            // The label is the method and path as error texts quote them, such as "POST
            // /api/threads". Status 404 with the body "teapot" then gives "Expected POST
            // /api/threads to return 200, got 404: teapot".
            const QString label = QString::fromLatin1(route.method) + u' ' + route.path;
            for (const int status : statuses) {
                const QString code = QString::number(status);
                QString expected = QStringLiteral("Expected ") + label + QStringLiteral(" to return 200, got ") + code
                                   + QStringLiteral(": ") + body;
                // createCapture words its status error differently and puts its own prefix before
                // it, so the common text is replaced as a whole.
                if (route.endpoint == Captures)
                    expected = QStringLiteral("failed to POST to /api/captures: expected POST /api/captures to return 200; statusCode=")
                               + code + QStringLiteral(" data=") + body;
                // The text of the exchange ends with the code and does not carry the body.
                if (route.endpoint == Auth)
                    expected = QStringLiteral("Expected 200 response code from POST /api/auth, received ") + code;
                // Name and status together keep the row names distinct, for example "captures
                // 409".
                QTest::addRow("%s %d", route.name, status) << int(route.endpoint) << route.method << route.path << status
                                                          << expected;
            }
        }
    }

    // Rows for the calls that need a token in order to be sent. Auth is missing because the
    // exchange is what obtains a token, so neither the refusal without one nor the token header
    // applies to it.
    static void addEndpointRows()
    {
        QTest::addColumn<int>("endpoint");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("raw upload") << int(RawUpload) << QByteArray("POST") << QStringLiteral("/api/raw-upload");
        QTest::newRow("integration specs") << int(IntegrationSpecs) << QByteArray("GET") << QStringLiteral("/api/integration-specs");
        QTest::newRow("threads") << int(Threads) << QByteArray("POST") << QStringLiteral("/api/threads");
        QTest::newRow("threads with tools") << int(ThreadsTools) << QByteArray("POST") << QStringLiteral("/api/threads-tools");
        QTest::newRow("execute action") << int(ExecuteAction) << QByteArray("POST") << QStringLiteral("/api/execute-action");
        QTest::newRow("captures") << int(Captures) << QByteArray("POST") << QStringLiteral("/api/captures");
    }

private slots:
    void init() { env = std::make_unique<ServerTestEnvironment>(); }
    // Runs after a failed check as well. QCOMPARE and QVERIFY leave the test function early, so a
    // message handler or filter rule that was reset only at the end of a test could stay active
    // for the following ones.
    void cleanup()
    {
        qInstallMessageHandler(nullptr);
        QLoggingCategory::setFilterRules(QString());
        env.reset();
    }

    void everyEndpointFailsWithoutTokenBeforeSending_data() { addEndpointRows(); }
    void everyEndpointFailsWithoutTokenBeforeSending()
    {
        QFETCH(int, endpoint);
        // The environment starts with a token in the keychain. Removing it has to stop the call
        // before anything reaches the network, which the empty request list shows.
        env->keychain.items().clear();
        bool unauthenticated = false;
        try {
            call(Endpoint(endpoint));
        } catch (const CorvaneUnauthenticatedError &) {
            unauthenticated = true;
        }
        QVERIFY(unauthenticated);
        QVERIFY(env->backend.requests().isEmpty());
    }

    void requestsCarryTokenAndKeyToTheJoinedAddress_data() { addEndpointRows(); }
    void requestsCarryTokenAndKeyToTheJoinedAddress()
    {
        QFETCH(int, endpoint);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        // A key set by the test shows that the header follows the setting and not only the default
        // of the build.
        env->defaults.setString(ServiceSettings::apiKeyKey, QStringLiteral("11111111-2222-3333-4444-555555555555"));
        call(Endpoint(endpoint));

        const QList<RecordedRequest> requests = env->backend.requests();
        // Exactly one request also rules out a hidden retry or a preliminary request.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].method, method);
        QCOMPARE(requests[0].target, path.toUtf8());
        QCOMPARE(requests[0].header("x-corvane-auth"), QByteArray("token-1"));
        QCOMPARE(requests[0].header("x-api-key"), QByteArray("11111111-2222-3333-4444-555555555555"));
    }

    void baseAddressIsJoinedWithoutSeparator()
    {
        // The base ends in a slash and the path begins with one, so plain joining yields
        // "//api/integration-specs". The check pins that no slash is added or removed on the way.
        env->defaults.setString(ServiceSettings::serverHostKey, env->backend.baseAddress() + u'/');
        const QNetworkRequest request = awaitTask(ServerAPI::makeRequest(QStringLiteral("/api/integration-specs")));
        QCOMPARE(request.url().toString(), env->backend.baseAddress() + QStringLiteral("//api/integration-specs"));
        QCOMPARE(request.transferTimeout(), 60'000);
        QCOMPARE(request.attribute(QNetworkRequest::CacheLoadControlAttribute).toInt(), int(QNetworkRequest::PreferNetwork));
        // Compares the complete list, so an additional header or another order would fail as well.
        QCOMPARE(request.rawHeaderList(), (QList<QByteArray>{"x-corvane-auth", "x-api-key"}));

        // The space makes the host invalid. The error quotes the joined text rather than a QUrl,
        // because an invalid QUrl would have no address to show.
        env->defaults.setString(ServiceSettings::serverHostKey, QStringLiteral("http://exa mple"));
        QCOMPARE(thrownText([&] { call(IntegrationSpecs); }), QStringLiteral("Invalid url http://exa mple/api/integration-specs"));
        QVERIFY(env->backend.requests().isEmpty());
    }

    void defaultServerHostIsTheBuildSetting()
    {
        // With the stored value gone, the setting has to fall back to the constant of the build.
        env->defaults.remove(ServiceSettings::serverHostKey);
        QCOMPARE(ServiceSettings::serverHost(), QString::fromUtf8(BuildConfig::defaultServerHost));
        QCOMPARE(ServiceSettings::apiKey().size(), 36);
    }

    // A 401 is not reported alike everywhere. Four calls turn it into CorvaneUnauthenticatedError,
    // the streamed thread reports a text with the body "nope" added, and the capture creation
    // keeps its usual status text.
    void unauthorizedAnswers_data()
    {
        QTest::addColumn<int>("endpoint");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected"); // empty: CorvaneUnauthenticatedError
        QTest::newRow("raw upload") << int(RawUpload) << QStringLiteral("/api/raw-upload") << QString();
        QTest::newRow("integration specs") << int(IntegrationSpecs) << QStringLiteral("/api/integration-specs") << QString();
        QTest::newRow("threads with tools") << int(ThreadsTools) << QStringLiteral("/api/threads-tools") << QString();
        QTest::newRow("execute action") << int(ExecuteAction) << QStringLiteral("/api/execute-action") << QString();
        QTest::newRow("threads") << int(Threads) << QStringLiteral("/api/threads")
                                 << QStringLiteral("The app is not authenticated with the Corvane server: nope");
        QTest::newRow("captures") << int(Captures) << QStringLiteral("/api/captures")
                                  << QStringLiteral("failed to POST to /api/captures: expected POST /api/captures to return 200; statusCode=401 data=nope");
    }
    void unauthorizedAnswers()
    {
        QFETCH(int, endpoint);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        env->backend.script(path == u"/api/integration-specs" ? "GET" : "POST", path, ScriptedReply::text(401, "nope"));
        bool unauthenticated = false;
        QString text;
        try {
            call(Endpoint(endpoint));
        } catch (const CorvaneUnauthenticatedError &) {
            unauthenticated = true;
        } catch (const std::exception &error) {
            text = describeError(error);
        }
        // The two outcomes exclude each other: an empty `expected` demands the flag and no text,
        // any other value demands that text and no flag.
        QCOMPARE(unauthenticated, expected.isEmpty());
        QCOMPARE(text, expected);
    }

    void badStatusTexts_data()
    {
        QTest::addColumn<int>("endpoint");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<QString>("expected");
        // The separator ": " stays although the body is empty, so the expected text ends in a
        // space. The raw upload row below differs, as its text stops right after the code.
        QTest::newRow("404 empty") << int(IntegrationSpecs) << QByteArray("GET") << QStringLiteral("/api/integration-specs")
                                   << ScriptedReply::text(404, "")
                                   << QStringLiteral("Expected GET /api/integration-specs to return 200, got 404: ");
        QTest::newRow("500 tools") << int(ThreadsTools) << QByteArray("POST") << QStringLiteral("/api/threads-tools")
                                   << ScriptedReply::text(500, "down")
                                   << QStringLiteral("Expected POST /api/threads-tools to return 200, got 500: down");
        // The error body arrives as "bu" and "sy", so the call has to collect the pieces before it
        // builds the message.
        QTest::newRow("500 stream busy") << int(Threads) << QByteArray("POST") << QStringLiteral("/api/threads")
                                         << streamed({"bu", "sy"})
                                         << QStringLiteral("Expected POST /api/threads to return 200, got 500: busy");
        QTest::newRow("500 stream empty") << int(Threads) << QByteArray("POST") << QStringLiteral("/api/threads")
                                          << ScriptedReply::text(500, "")
                                          << QStringLiteral("Expected POST /api/threads to return 200, got 500: ");
        QTest::newRow("raw upload no body") << int(RawUpload) << QByteArray("POST") << QStringLiteral("/api/raw-upload")
                                            << ScriptedReply::text(503, "")
                                            << QStringLiteral("Expected POST /api/raw-upload to return 200, got 503");
    }
    void badStatusTexts()
    {
        QFETCH(int, endpoint);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(ScriptedReply, reply);
        QFETCH(QString, expected);
        // streamed() takes no status, so the row with the two pieces gets its 500 here. The empty
        // stream row also belongs to Threads, but it was built with its status and does not end in
        // "busy".
        if (endpoint == Threads && expected.endsWith(u"busy"))
            reply.status = 500;
        env->backend.script(method, path, reply);
        QCOMPARE(thrownText([&] { call(Endpoint(endpoint)); }), expected);
    }

    // Whatever status Qt files the reply under, a status that arrived is reported as that status.
    void everyStatusIsReportedAsTheStatus_data()
    {
        // Ten statuses for seven endpoints make 70 rows. 401 is left out because its result
        // depends on the endpoint, which unauthorizedAnswers covers.
        addStatusRows({400, 403, 404, 407, 409, 418, 429, 500, 502, 503}, QStringLiteral("teapot"));
    }
    void everyStatusIsReportedAsTheStatus()
    {
        QFETCH(int, endpoint);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, expected);
        env->backend.script(method, path, ScriptedReply::text(status, "teapot"));
        QCOMPARE(thrownText([&] { call(Endpoint(endpoint)); }), expected);
    }

    // Only the raw upload, the capture creation and the exchange wrap the transport's error.
    void transportFailuresPassThroughOrAreWrapped_data()
    {
        QTest::addColumn<int>("endpoint");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("serverGone"); // otherwise it never answers
        QTest::addColumn<QString>("expected");
        for (const EndpointRoute &route : everyEndpoint()) {
            for (const bool serverGone : {false, true}) {
                // The 0.2 s in the text come from the request timeout of 200 ms that the test
                // sets. Both numbers have to change together.
                const QString cause = serverGone ? QStringLiteral("Connection refused")
                                                 : QStringLiteral("The request timed out after 0.2 s without an answer");
                QString expected = cause;
                // The prefixes differ in detail: the raw upload gives "Failed to POST Connection
                // refused", the exchange names its path first, and the capture creation puts a
                // colon before the cause.
                if (route.endpoint == RawUpload)
                    expected = QStringLiteral("Failed to POST ") + cause;
                if (route.endpoint == Captures)
                    expected = QStringLiteral("failed to POST to /api/captures: ") + cause;
                if (route.endpoint == Auth)
                    expected = QStringLiteral("Failed to POST to /api/auth ") + cause;
                QTest::addRow("%s %s", route.name, serverGone ? "server gone" : "time-out")
                    << int(route.endpoint) << route.method << route.path << serverGone << expected;
            }
        }
    }
    void transportFailuresPassThroughOrAreWrapped()
    {
        QFETCH(int, endpoint);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(bool, serverGone);
        QFETCH(QString, expected);
        if (serverGone) {
            // Listening only serves to obtain a free port. The server is destroyed at the end of
            // this block, so nothing listens there when the call runs and the connection is
            // refused.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            env->defaults.setString(ServiceSettings::serverHostKey,
                                    QStringLiteral("http://127.0.0.1:") + QString::number(closed.serverPort()));
        } else {
            ScriptedReply silent = ScriptedReply::text(200, "{}");
            // The head is held back for 30 s, far beyond the 200 ms timeout, so the call can end
            // only through the timeout.
            silent.headDelayMs = 30'000;
            env->backend.script(method, path, silent);
            env->session.setRequestTimeout(200);
        }
        QCOMPARE(thrownText([&] { call(Endpoint(endpoint)); }), expected);
    }

    // The token and the key go to the configured server only; with 307 and 308 the body would follow.
    void redirectsAreNotFollowed_data()
    {
        addStatusRows({301, 302, 307, 308}, QStringLiteral("moved"));
    }
    void redirectsAreNotFollowed()
    {
        QFETCH(int, endpoint);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, expected);
        // A second backend that would answer with 200. If a redirect were followed, the request
        // would appear in its list and the expected status error might not be thrown.
        LoopbackBackend elsewhere;
        QVERIFY(elsewhere.listen());
        elsewhere.script(method, path, ScriptedReply::json(200, "{}"));
        env->backend.script(method, path,
                            ScriptedReply::text(status, "moved").withHeader("Location", elsewhere.url(path).toEncoded()));
        // A redirect status is reported like other statuses that are not 200, with the body of the
        // redirect answer itself.
        QCOMPARE(thrownText([&] { call(Endpoint(endpoint)); }), expected);
        QCOMPARE(env->backend.requests().size(), 1);
        QVERIFY(elsewhere.requests().isEmpty());
    }

    // A server that never stops answering ends the call with the limit, whatever the endpoint.
    void endlessAnswersEndAtTheLimit_data()
    {
        QTest::addColumn<int>("endpoint");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");
        // The sizes in the expected texts repeat the limits that the test sets below: 64 KiB for
        // an ordinary answer and 256 KiB for a streamed one.
        const QString body = QStringLiteral(" exceeds the limit of 64 KiB for one answer");
        QTest::newRow("raw upload") << int(RawUpload) << 200 << QStringLiteral("The answer of POST /api/raw-upload") + body;
        QTest::newRow("integration specs") << int(IntegrationSpecs) << 200
                                           << QStringLiteral("The answer of GET /api/integration-specs") + body;
        // postThread has two limits. A good reply is streamed and counts against the larger one,
        // while the body of a failing status is collected for the message and counts against the
        // smaller one, as the next row shows.
        QTest::newRow("threads") << int(Threads) << 200
                                 << QStringLiteral("The reply of POST /api/threads exceeds the limit of 256 KiB for a streamed reply");
        QTest::newRow("threads failing") << int(Threads) << 500 << QStringLiteral("The answer of POST /api/threads") + body;
        QTest::newRow("threads with tools") << int(ThreadsTools) << 200
                                            << QStringLiteral("The answer of POST /api/threads-tools") + body;
        QTest::newRow("threads with tools failing") << int(ThreadsTools) << 500
                                                    << QStringLiteral("The answer of POST /api/threads-tools") + body;
        QTest::newRow("execute action") << int(ExecuteAction) << 200
                                        << QStringLiteral("The answer of POST /api/execute-action") + body;
        QTest::newRow("captures") << int(Captures) << 200
                                  << QStringLiteral("failed to POST to /api/captures: The answer of POST /api/captures") + body;
        QTest::newRow("auth") << int(Auth) << 200 << QStringLiteral("The answer of POST /api/auth") + body;
    }
    void endlessAnswersEndAtTheLimit()
    {
        QFETCH(int, endpoint);
        QFETCH(int, status);
        QFETCH(QString, expected);
        EndlessServer endless(status);
        env->defaults.setString(ServiceSettings::serverHostKey, endless.baseAddress());
        // Small limits let the endless answer reach them quickly. They have to be set before the
        // call starts.
        ReplyLimits limits;
        limits.readBufferBytes = 16 * 1024;
        limits.bodyBytes = 64 * 1024;
        limits.streamedBytes = 256 * 1024;
        env->session.setReplyLimits(limits);
        // Threads is called directly here, because start() passes a callback that discards the
        // characters and this branch has to count them.
        if (endpoint == Threads) {
            qint64 handedOver = 0;
            const QString text = thrownText([&] {
                awaitTask(ServerAPI::postThread({userMessage(QStringLiteral("hi"))}, std::nullopt,
                                                [&](const QString &character) { handedOver += character.size(); }));
            });
            QCOMPARE(text, expected);
            // With status 200 the callback receives everything up to the limit, 256 * 1024 =
            // 262144 characters, before the error. With 500 it receives nothing, since an error
            // body is not part of the reply.
            QCOMPARE(handedOver, status == 200 ? limits.streamedBytes : 0); // one letter a byte
            return;
        }
        QCOMPARE(thrownText([&] { call(Endpoint(endpoint)); }), expected);
    }

    // The bounds hold in Qt's network thread too, while this thread is too busy to read the answer.
    void unreadAnswersStayBoundedWhileTheAppIsBusy_data()
    {
        QTest::addColumn<int>("endpoint");
        QTest::newRow("raw upload") << int(RawUpload);
        QTest::newRow("integration specs") << int(IntegrationSpecs);
        QTest::newRow("threads") << int(Threads);
        QTest::newRow("threads with tools") << int(ThreadsTools);
        QTest::newRow("auth") << int(Auth);
    }
    void unreadAnswersStayBoundedWhileTheAppIsBusy()
    {
        QFETCH(int, endpoint);
        // The server has its own thread. It keeps sending while the test blocks this one, which a
        // server in the same event loop could not do.
        EndlessServerThread endless(200);
        env->defaults.setString(ServiceSettings::serverHostKey, endless.server().baseAddress());
        // Started but not awaited, so that the answer arrives while nobody in this thread reads
        // it.
        QCoro::Task<void> running = start(Endpoint(endpoint));
        QTRY_VERIFY(endless.server().taken() > 0); // the answer has begun
        // Blocks this thread for up to 2000 ms without running its event loop. Success means that
        // the wait fails: the client side did not take 256 MiB although the server kept offering
        // more.
        QVERIFY(!endless.server().waitUntilTaken(256 * ReplyLimits::mebibyte, 2000));
        // Once the event loop runs again, the call reads what was held back and ends with the
        // limit error, so it does not hang after the pause.
        QVERIFY(thrownText([&] { awaitTask(std::move(running)); }).contains(QStringLiteral("exceeds the limit")));
    }

    // What the status text carries of a body is no more than an alert shows, also when the body
    // echoes a huge server address.
    void statusTextsCarryABoundedBody_data()
    {
        QTest::addColumn<int>("endpoint");
        QTest::addColumn<bool>("hugeHost");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("threads with tools") << int(ThreadsTools) << false
                                            << QStringLiteral("Expected POST /api/threads-tools to return 200, got 500: ");
        QTest::newRow("threads") << int(Threads) << false << QStringLiteral("Expected POST /api/threads to return 200, got 500: ");
        QTest::newRow("raw upload") << int(RawUpload) << false
                                    << QStringLiteral("Expected POST /api/raw-upload to return 200, got 500: ");
        QTest::newRow("captures") << int(Captures) << false
                                  << QStringLiteral("failed to POST to /api/captures: expected POST /api/captures to return "
                                                    "200; statusCode=500 data=");
        QTest::newRow("404 of a huge server host") << int(IntegrationSpecs) << true
                                                   << QStringLiteral("Expected GET /api/integration-specs to return 200, got 404: ");
    }
    void statusTextsCarryABoundedBody()
    {
        QFETCH(int, endpoint);
        QFETCH(bool, hugeHost);
        QFETCH(QString, prefix);
        // Multi-byte characters, so that a cut in the middle of one would show.
        const QByteArray body = QString(100'000, QChar(0x00E9)).toUtf8();
        if (hugeHost) {
            // The long text becomes part of the path, so the backend finds no route for it and
            // answers 404 itself. No script is needed for this row.
            env->defaults.setString(ServiceSettings::serverHostKey, env->backend.baseAddress() + u'/' + QString(200'000, u'h'));
        } else {
            // Scripts the four paths at once, although each row calls only one of them.
            for (const QString &path : {QStringLiteral("/api/threads-tools"), QStringLiteral("/api/threads"),
                                       QStringLiteral("/api/raw-upload"), QStringLiteral("/api/captures")})
                env->backend.script("POST", path, ScriptedReply::text(500, body));
        }
        const QString text = thrownText([&] { call(Endpoint(endpoint)); });
        QVERIFY2(text.startsWith(prefix), qPrintable(text.left(200)));
        const QString carried = text.mid(prefix.size());
        // The limit counts the ellipsis: the last character is U+2026 and the body contributes
        // maximumCharacters - 1 characters before it.
        QCOMPARE(carried.size(), AlertText::maximumCharacters);
        QVERIFY(carried.endsWith(QChar(0x2026)));
        // In the row with the huge host the body is the backend's own text, so only its length and
        // ending are checked.
        if (!hugeHost)
            QCOMPARE(carried.chopped(1), QString(AlertText::maximumCharacters - 1, QChar(0x00E9)));
    }

    void goodAnswersLogOneDebugLineAndNoHeaders()
    {
        logged.clear();
        // Debug messages of every category are switched on, so that a line from an unexpected
        // category is recorded as well. cleanup() restores the rules.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        qInstallMessageHandler(recordLog);
        env->backend.script("GET", QStringLiteral("/api/integration-specs"),
                            ScriptedReply::json(200, "{\"integrationSpecs\":{}}"));
        call(IntegrationSpecs);
        call(Threads);
        // Removed before the checks, so that the list holds only what the two calls logged and
        // later messages go to their usual place.
        qInstallMessageHandler(nullptr);

        // The body is logged in quotes with its inner quotes escaped. Without the escapes of C++
        // the line reads GET /api/integration-specs: Optional("{\"integrationSpecs\":{}}"). The
        // streamed call logs "nil" in place of a body.
        QCOMPARE(logged.count(QStringLiteral("GET /api/integration-specs: Optional(\"{\\\"integrationSpecs\\\":{}}\")")), 1);
        QCOMPARE(logged.count(QStringLiteral("POST /api/threads: nil")), 1);
        QVERIFY(logged.contains(QStringLiteral("body={\"messages\":[{\"role\":\"user\",\"content\":[{\"type\":\"text\",\"text\":\"hi\"}]}]} request=")
                                + env->backend.baseAddress() + QStringLiteral("/api/threads")));
        // Looks at every recorded line and not only at the expected ones, so a token or key
        // printed by some other message fails too.
        for (const QString &line : std::as_const(logged))
            QVERIFY2(!line.contains(u"token-1") && !line.contains(QString::fromUtf8(BuildConfig::defaultApiKey)), qPrintable(line));
    }

    void streamedReplyHandsOverWholeCharacters_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QStringList>("expected");
        // The bytes CC 81 are U+0301, which combines with the "e" before it. The "e" may not be
        // handed over as soon as it arrives: it has to wait until the accent is complete, and the
        // "x" shows that the character has ended.
        QTest::newRow("combining accent split inside its bytes")
            << QList<QByteArray>{"e", "\xCC", "\x81", "x"} << QStringList{QStringLiteral("e\u0301"), QStringLiteral("x")};
        // FF cannot occur in UTF-8. It becomes one replacement character of its own, and the
        // letters around it are kept.
        QTest::newRow("invalid byte") << QList<QByteArray>{"a\xFF", "b"}
                                      << QStringList{QStringLiteral("a"), QString(QChar(0xFFFD)), QStringLiteral("b")};
        // The first piece holds half of the emoji. The second completes it and begins the next
        // character with E6, which the third finishes, so three pieces give two characters.
        QTest::newRow("emoji and CJK split") << QList<QByteArray>{"\xF0\x9F", "\x98\x80\xE6", "\x97\xA5"}
                                             << QStringList{QStringLiteral("\U0001F600"), QStringLiteral("\u65E5")};
        // One piece still means one callback for each character, not one for each piece.
        QTest::newRow("three letters") << QList<QByteArray>{"abc"} << QStringList{"a", "b", "c"};
        // A reply without any piece is a success: no callback and no error.
        QTest::newRow("empty") << QList<QByteArray>{} << QStringList{};
    }
    void streamedReplyHandsOverWholeCharacters()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QStringList, expected);
        env->backend.script("POST", QStringLiteral("/api/threads"), streamed(pieces));
        QString error;
        QCOMPARE(streamThread(&error), expected);
        QCOMPARE(error, QString());
    }

    void streamThatFailsKeepsWhatWasHandedOver()
    {
        // All four letters are expected, including the "d" after which the connection breaks. A
        // character held back for a possible accent must therefore still be handed over when the
        // stream fails.
        env->backend.script("POST", QStringLiteral("/api/threads"), streamed({"ab", "cd"}, true));
        QString error;
        QCOMPARE(streamThread(&error), (QStringList{"a", "b", "c", "d"}));
        QVERIFY(!error.isEmpty());
    }

    void developmentServerStreamsMarkdownOfTheLastUserMessage()
    {
        // Nothing is scripted here, so the answer comes from the thread route that the backend
        // brings along. The message "hi" has to appear both as a quotation and in a fenced block.
        const QString reply = streamThread().join(QString());
        QVERIFY(reply.contains(u"> hi"));
        QVERIFY(reply.contains(u"```text\nhi\n```"));
    }

    void rawUploadStreamsTheFileAndReportsProgress()
    {
        // 3 MiB and 17 bytes, 3145745 in all, so the size is no multiple of a round buffer and the
        // last part is an odd rest.
        const QByteArray bytes(3 * 1024 * 1024 + 17, 'p');
        const QString path = writeFile(QStringLiteral("a b.png"), bytes);
        QList<DidSendBodyDataInfo> events;
        const QUrl url = awaitTask(ServerAPI::postRawUpload(QUrl::fromLocalFile(path), QStringLiteral("image/png"),
                                                                 [&](const DidSendBodyDataInfo &info) { events.append(info); }))
                             .url;
        // The space in the file name comes back escaped in the address, while the
        // Content-Disposition header below carries the name as it is and without quotes.
        QCOMPARE(url, QUrl(env->backend.baseAddress() + QStringLiteral("/files/a%20b.png")));

        const RecordedRequest request = env->backend.requests().value(0);
        QCOMPARE(request.header("Content-Disposition"), QByteArray("attachment; filename=a b.png"));
        QCOMPARE(request.header("Content-Type"), QByteArray("image/png"));
        QCOMPARE(request.body, bytes);
        QVERIFY(!events.isEmpty());
        // `bytesSent` is the step since the last event and `totalBytesSent` the running sum: steps
        // of 100 and 50 have to report totals of 100 and 150. The final sum must equal the file
        // size, so no event may be lost or counted twice.
        qint64 sum = 0;
        for (const DidSendBodyDataInfo &event : std::as_const(events)) {
            sum += event.bytesSent;
            QCOMPARE(event.totalBytesSent, sum);
            QCOMPARE(event.totalBytesExpectedToSend, bytes.size());
        }
        QCOMPARE(sum, bytes.size());
    }

    // QUrl lower-cases the host and rewrites escapes; a signed or case-sensitive address must go
    // back to the server as the upload returned it.
    void uploadedAddressGoesBackAsItsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("host case") << QStringLiteral("https://CDN.Example.com/Shots/a.png");
        QTest::newRow("escaped tilde") << QStringLiteral("https://cdn.example/%7Euser/a.png");
        QTest::newRow("lower-case escape") << QStringLiteral("https://cdn.example/a%2fb.png");
        QTest::newRow("signed query") << QStringLiteral("https://cdn.example/a.png?X-Signature=Ab%2bc%3d&k=%7e");
    }
    void uploadedAddressGoesBackAsItsText()
    {
        QFETCH(QString, text);
        env->backend.script("POST", QStringLiteral("/api/raw-upload"),
                            ScriptedReply::json(200, "{\"url\":\"" + text.toUtf8() + "\"}"));
        const PostRawUploadResponse uploaded = awaitTask(ServerAPI::postRawUpload(
            QUrl::fromLocalFile(writeFile(QStringLiteral("shot.png"), "png")), QStringLiteral("image/png"), {}));
        QCOMPARE(uploaded.urlText, text);
        // Makes sure that the row tests something. If QUrl left the text alone, the check at the
        // end would pass even with `urlText` ignored.
        QVERIFY(uploaded.url.toString(QUrl::FullyEncoded) != text); // what would have been sent

        // The image part carries both forms of the address, and the request has to use the text.
        const Message message{QUuid::createUuid(), MessageRole::User,
                              QList<MessageContentPart>{{MessageContentPart::Image{uploaded.url, std::nullopt, uploaded.urlText}}},
                              std::nullopt, std::nullopt};
        awaitTask(ServerAPI::postThreadWithTools({message}, std::nullopt));
        const QJsonObject sent = QJsonDocument::fromJson(env->backend.requests("POST", QStringLiteral("/api/threads-tools")).value(0).body)
                                     .object();
        // The address sits at messages[0].content[0].image_url.url of the request body.
        const QJsonObject part = sent.value(u"messages").toArray().at(0).toObject().value(u"content").toArray().at(0).toObject();
        QCOMPARE(part.value(u"image_url").toObject().value(u"url").toString(), text);
    }

    void rawUploadWithEmptyAnswerFailsToDecode()
    {
        // The status is fine but the body is empty, so the failure has to come from decoding and
        // must not turn into a response without an address.
        env->backend.script("POST", QStringLiteral("/api/raw-upload"), ScriptedReply::json(200, ""));
        bool decodingError = false;
        try {
            call(RawUpload);
        } catch (const DecodingError &) {
            decodingError = true;
        }
        QVERIFY(decodingError);
    }

    void cancellingRawUploadAbortsIt()
    {
        ScriptedReply slow = ScriptedReply::json(200, "{\"url\":\"http://x/y\"}");
        // The body waits for 5 s while the token is cancelled after 200 ms, so the cancellation
        // reliably meets a request that is still waiting for its answer.
        slow.pieces.first().delayMs = 5000;
        env->backend.script("POST", QStringLiteral("/api/raw-upload"), slow);
        auto token = std::make_shared<CancellationToken>();
        // The token is also the context object of the timer, so the timer cannot call it after it
        // is destroyed.
        QTimer::singleShot(200, token.get(), &CancellationToken::cancel);
        const QString text = thrownText([&] {
            awaitTask(ServerAPI::postRawUpload(QUrl::fromLocalFile(writeFile(QStringLiteral("c.png"), "c")),
                                                    QStringLiteral("image/png"), {}, token));
        });
        // A cancellation takes the same path as a transport failure and receives the same prefix
        // before Qt's text.
        QCOMPARE(text, QStringLiteral("Failed to POST Operation canceled"));
    }

    void rawUploadWithoutSessionLeavesNoFileOpen()
    {
        const QString path = writeFile(QStringLiteral("s.png"), "png");
        // Hides the session of the environment for the rest of this function. The call then fails
        // at a point where the file to upload could already have been opened.
        const PlatformService<NetworkSession>::Installation noSession(nullptr);
        // Each entry of /proc/self/fd is one open descriptor. QDir::System is needed to list those
        // that lead to sockets or pipes. Listing opens a descriptor itself, but that happens in
        // both counts and cancels out.
        const auto openFiles = [] { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(); };
        const qsizetype before = openFiles();
        QCOMPARE(thrownText([&] {
                     awaitTask(ServerAPI::postRawUpload(QUrl::fromLocalFile(path), QStringLiteral("image/png"), {}));
                 }),
                 QStringLiteral("No network session is installed"));
        QCOMPARE(openFiles(), before);
    }

    void catalogueThatDoesNotDecodeIsNotKept()
    {
        // The answer has status 200 and may be cached for an hour, as a Wi-Fi sign-in page might
        // be. If it were kept, later calls would read the same page from the cache and go on
        // failing.
        env->backend.script("GET", QStringLiteral("/api/integration-specs"),
                            ScriptedReply::text(200, "<html>Sign in to the Wi-Fi</html>", "text/html")
                                .withHeader("Cache-Control", "max-age=3600"));
        bool decodingError = false;
        try {
            call(IntegrationSpecs);
        } catch (const DecodingError &) {
            decodingError = true;
        }
        QVERIFY(decodingError);
        // Scripting the route again replaces the page with a proper catalogue. An empty result and
        // two requests show that the second call went to the server.
        env->backend.script("GET", QStringLiteral("/api/integration-specs"),
                            ScriptedReply::json(200, "{\"integrationSpecs\":{}}").withHeader("Cache-Control", "max-age=3600"));
        QCOMPARE(awaitTask(ServerAPI::getIntegrationSpecs()).size(), 0u);
        QCOMPARE(env->backend.requests().size(), 2);
    }

    void integrationSpecsComeFromTheCacheOnceHeld()
    {
        const TextMap<IntegrationSpec> first = awaitTask(ServerAPI::getIntegrationSpecs());
        // The first answer is held, so this call adds no request. Only after clearCache() does the
        // count rise to 2.
        const TextMap<IntegrationSpec> second = awaitTask(ServerAPI::getIntegrationSpecs());
        QCOMPARE(first.size(), 1u);
        QCOMPARE(second.begin()->second.name, QStringLiteral("Echo"));
        QCOMPARE(env->backend.requests().size(), 1);

        env->session.clearCache();
        awaitTask(ServerAPI::getIntegrationSpecs());
        QCOMPARE(env->backend.requests().size(), 2);
    }

    void failedCatalogueAnswerIsNotKept()
    {
        // Here the answer is cacheable by its header but fails by its status. It must not be held
        // either, or a passing 401 would outlast its cause.
        env->backend.script("GET", QStringLiteral("/api/integration-specs"),
                            ScriptedReply::text(401, "later").withHeader("Cache-Control", "max-age=3600"));
        QVERIFY(!thrownText([&] { call(IntegrationSpecs); }).isEmpty());
        env->backend.script("GET", QStringLiteral("/api/integration-specs"),
                            ScriptedReply::json(200, "{\"integrationSpecs\":{}}").withHeader("Cache-Control", "max-age=3600"));
        QCOMPARE(awaitTask(ServerAPI::getIntegrationSpecs()).size(), 0u);
        QCOMPARE(env->backend.requests().size(), 2);
    }

    void threadWithToolsSendsMetadataAndReadsIntents_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("url"); // empty: no url member
        QTest::newRow("no activity") << QString() << QString();
        QTest::newRow("unknown") << QStringLiteral("unknown") << QString();
        QTest::newRow("document") << QStringLiteral("document") << QStringLiteral("file:///home/a/b.txt");
        QTest::newRow("website") << QStringLiteral("website") << QStringLiteral("https://a/b");
    }
    void threadWithToolsSendsMetadataAndReadsIntents()
    {
        QFETCH(QString, kind);
        QFETCH(QString, url);
        const QString bundleID = QStringLiteral("org.mozilla.firefox");
        const QString title = QStringLiteral("Docs");
        // Stays empty in the first row, and the request must then have no "metadata" member at all
        // rather than an empty one.
        std::optional<Activity> activity;
        if (kind == u"unknown")
            activity = UnknownActivity{bundleID, title};
        else if (kind == u"document")
            activity = DocumentActivity{bundleID, title, url};
        else if (kind == u"website")
            activity = WebsiteActivity{bundleID, title, url};
        const ResponseWithToolCalls response =
            awaitTask(ServerAPI::postThreadWithTools({userMessage(QStringLiteral("say this"))}, activity));
        QCOMPARE(response.message.content, std::optional<QString>(QStringLiteral("Here is an action you can run.")));
        QCOMPARE(response.actionIntents->size(), 1);
        // The backend returns the text of the message as an argument of the intent, so this shows
        // that the message arrived and that the arguments were decoded.
        QCOMPARE(response.actionIntents->first().arguments.at(QStringLiteral("text")).string(), QStringLiteral("say this"));

        const RecordedRequest request = env->backend.requests().value(0);
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        QCOMPARE(body.contains(u"metadata"), activity.has_value());
        if (activity) {
            const QJsonObject sent = body.value(u"metadata").toObject();
            QCOMPARE(sent.value(u"title").toString(), QStringLiteral("Docs"));
            QCOMPARE(sent.value(u"bundleIdentifier").toString(), QStringLiteral("org.mozilla.firefox"));
            // Only the document and website rows have an address. For the others the member has to
            // be absent, and reading it below gives an empty string that equals the empty `url`.
            QCOMPARE(sent.contains(u"url"), !url.isEmpty());
            QCOMPARE(sent.value(u"url").toString(), url);
            QVERIFY(QDateTime::fromString(sent.value(u"localDateTime").toString(), Qt::ISODateWithMs).isValid());
            // Parsing also accepts a time without a fraction, so the presence of milliseconds is
            // checked on the text itself.
            QVERIFY(sent.value(u"localDateTime").toString().contains(u'.'));
            QCOMPARE(sent.value(u"timezone").toString(), QString::fromUtf8(QTimeZone::systemTimeZoneId()));
        }
    }

    // The token wait may run a whole account link; the metadata tells when the thread was sent.
    void metadataIsStampedAfterTheWaitForTheToken_data()
    {
        QTest::addColumn<bool>("streamed");
        QTest::newRow("threads") << true;
        QTest::newRow("threads with tools") << false;
    }
    void metadataIsStampedAfterTheWaitForTheToken()
    {
        QFETCH(bool, streamed);
        constexpr int exchangeDelayMs = 300;
        QDateTime exchangeStarted;
        env->backend.setHandler("POST", QStringLiteral("/api/auth"), [&](const RecordedRequest &) {
            // Taken when the exchange request arrives. The body of its answer follows 300 ms
            // later, so the exchange cannot be complete before that.
            exchangeStarted = QDateTime::currentDateTime();
            ScriptedReply reply = ScriptedReply::text(200, "{}").withHeader("Set-Cookie", "accessToken=late; Path=/");
            reply.pieces.first().delayMs = exchangeDelayMs;
            return reply;
        });
        // A stored link address makes the next call exchange it before sending, although the
        // keychain already holds a token. The header "late" below proves that the new token was
        // used.
        env->defaults.setString(Authentication::linkUrlKey, QStringLiteral("corvane://auth?retrievalToken=r"));
        const Activity activity = UnknownActivity{QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Notes")};
        if (streamed)
            awaitTask(ServerAPI::postThread({userMessage(QStringLiteral("hi"))}, activity, [](const QString &) {}));
        else
            awaitTask(ServerAPI::postThreadWithTools({userMessage(QStringLiteral("hi"))}, activity));

        const QList<RecordedRequest> threads = env->backend.requests("POST", streamed ? QStringLiteral("/api/threads")
                                                                                      : QStringLiteral("/api/threads-tools"));
        QCOMPARE(threads.size(), 1);
        QCOMPARE(threads[0].header("x-corvane-auth"), QByteArray("late"));
        const QDateTime stamped = QDateTime::fromString(
            QJsonDocument::fromJson(threads[0].body).object().value(u"metadata").toObject().value(u"localDateTime").toString(),
            Qt::ISODateWithMs);
        // If the exchange begins at 10:00:00.500, the stamp must be 10:00:00.800 or later.
        // Metadata built before the wait would be too early, and so would a stamp cut to whole
        // seconds.
        QVERIFY2(stamped >= exchangeStarted.addMSecs(exchangeDelayMs), qPrintable(stamped.toString(Qt::ISODateWithMs)));
    }

    void executeActionSendsTheIntentAndReturnsTheObject()
    {
        ActionIntent intent;
        intent.actionKey = QStringLiteral("echo");
        intent.integrationKey = QStringLiteral("echo");
        QCOMPARE(awaitTask(ServerAPI::executeAction(intent)), JSONValue::Object{});
        // The whole body is compared byte by byte, which fixes the order of the keys. The
        // arguments travel as "actionParams" and are sent as an empty object when there are none.
        QCOMPARE(env->backend.requests().value(0).body,
                 QByteArray("{\"actionKey\":\"echo\",\"actionParams\":{},\"integrationKey\":\"echo\"}"));

        // The slash may be written with an escape in JSON, so the text has to come back in its
        // plain form.
        intent.arguments = {{QStringLiteral("text"), JSONValue::fromString(QStringLiteral("a/b"))}};
        const JSONValue::Object result = awaitTask(ServerAPI::executeAction(intent));
        QCOMPARE(result.at(QStringLiteral("text")).string(), QStringLiteral("a/b"));
    }

    void createCaptureSendsNameTypeAndDevice()
    {
        const CaptureResponse capture = awaitTask(ServerAPI::createCapture(QStringLiteral("20261221_101010.mp4"),
                                                                                QStringLiteral("video/mp4")));
        QCOMPARE(capture.id, QStringLiteral("capture-1"));
        QCOMPARE(capture.upload.url, env->backend.url(QStringLiteral("/upload/capture-1")));
        const RecordedRequest request = env->backend.requests().value(0);
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        QCOMPARE(body.value(u"name").toString(), QStringLiteral("20261221_101010.mp4"));
        QCOMPARE(body.value(u"contentType").toString(), QStringLiteral("video/mp4"));
        // A missing member would be undefined and not null in QJsonObject. The check therefore
        // demands that "deviceId" is sent with the value null.
        QVERIFY(body.value(u"deviceId").isNull());
        // Parsing removes the escape before the slash, so it can be seen only in the raw bytes.
        QVERIFY(request.body.contains("\"video\\/mp4\""));
    }

    void uploadRecordingRegistersOpensAndStartsTheUpload()
    {
        const QString path = writeFile(QStringLiteral("20261221_101010.mp4"), "movie");
        QList<RecordingState> states;
        QStringList failures;
        int cancels = 0;
        const Outcome outcome = awaitTask(ServerAPI::uploadRecording(
            QUrl::fromLocalFile(path), QStringLiteral("video/mp4"), [&] { ++cancels; },
            [&](const RecordingState &state) { states.append(state); },
            [&](const QString &failure) { failures.append(failure); }));

        QVERIFY(outcome.isSuccess());
        // Before any progress there are two states: the capture is being created, then the upload
        // has begun with its progress still unknown.
        QCOMPARE(states.size(), 2);
        QVERIFY(states[0].as<RecordingState::CreatingCapture>());
        QVERIFY(states[1].as<RecordingState::Uploading>() && !states[1].as<RecordingState::Uploading>()->progress);
        // The cancel function given by the caller travels inside the Uploading state, and whoever
        // receives the state can call it.
        states[1].as<RecordingState::Uploading>()->cancel();
        QCOMPARE(cancels, 1);
        QCOMPARE(env->urlOpener.openedUrls(), QList<QUrl>{env->backend.url(QStringLiteral("/captures/capture-1"))});
        QCOMPARE(env->directUploader.startedUploads().size(), 1);
        // The fake only stores what it was given and sends nothing. The test calls the stored
        // handlers itself to play the course of an upload.
        const FakeDirectUploader::StartedUpload &upload = env->directUploader.startedUploads().first();
        QCOMPARE(upload.uploadUrl, env->backend.url(QStringLiteral("/upload/capture-1")));
        QCOMPARE(upload.filePath, path);
        QCOMPARE(upload.options.chunkSize, 8 * 1024 * 1024);
        // Three retries after the first attempt make four attempts for one chunk, which fits the
        // "failed 4 times" in a later test.
        QCOMPARE(upload.options.maxRetriesPerChunk, 3);
        QCOMPARE(QJsonDocument::fromJson(env->backend.requests().value(0).body).object().value(u"name").toString(),
                 QStringLiteral("20261221_101010.mp4"));

        // The progress handler prints to standard output and reports a state as well. A status
        // without progress prints "0 / 0", while the state it produces has no progress rather than
        // zeros.
        const QByteArray printed = standardOutputOf([&] {
            upload.progressHandler(DirectUploadStatus{UploadProgress{5, 10}});
            upload.progressHandler(DirectUploadStatus{});
        });
        QCOMPARE(printed, QByteArray("Uploaded 5 / 10\nUploaded 0 / 0\n"));
        QCOMPARE(states.size(), 4);
        QCOMPARE(states[2].as<RecordingState::Uploading>()->progress->completedUnitCount, 5);
        QVERIFY(!states[3].as<RecordingState::Uploading>()->progress);
        QVERIFY(failures.isEmpty());
    }

    void uploadThatEndsWellKeepsTheLastProgress()
    {
        const QString path = writeFile(QStringLiteral("done.mp4"), "movie");
        QList<RecordingState> states;
        QStringList failures;
        awaitTask(ServerAPI::uploadRecording(
            QUrl::fromLocalFile(path), QStringLiteral("video/mp4"), [] {},
            [&](const RecordingState &state) { states.append(state); },
            [&](const QString &failure) { failures.append(failure); }));
        const FakeDirectUploader::StartedUpload &upload = env->directUploader.startedUploads().first();
        // The captured output is dropped; wrapping the call only keeps the printed line out of the
        // test log.
        standardOutputOf([&] { upload.progressHandler(DirectUploadStatus{UploadProgress{5, 5}}); });
        // Ending without an error text means success. No further state follows, so the last one
        // still shows 5 completed units and the caller hears of no failure.
        upload.completionHandler(std::nullopt);
        QVERIFY(failures.isEmpty());
        QCOMPARE(states.last().as<RecordingState::Uploading>()->progress->completedUnitCount, 5);
    }

    void uploadThatGivesUpEndsItsStateAndReachesTheCaller()
    {
        const QString path = writeFile(QStringLiteral("20261221_111111.mp4"), "movie");
        QList<RecordingState> states;
        QStringList failures;
        awaitTask(ServerAPI::uploadRecording(
            QUrl::fromLocalFile(path), QStringLiteral("video/mp4"), [] {},
            [&](const RecordingState &state) { states.append(state); },
            [&](const QString &failure) { failures.append(failure); }));
        const FakeDirectUploader::StartedUpload &upload = env->directUploader.startedUploads().first();
        standardOutputOf([&] { upload.progressHandler(DirectUploadStatus{UploadProgress{0, 5}}); });
        // The failure reaches the caller word for word. The state also returns to NotRecording,
        // since an Uploading state left in place would look like an upload that still runs.
        upload.completionHandler(QStringLiteral("The chunk at byte 0 failed 4 times, last with status 500"));

        QCOMPARE(failures, QStringList{QStringLiteral("The chunk at byte 0 failed 4 times, last with status 500")});
        QVERIFY(states.last().as<RecordingState::NotRecording>());
        // The recording stays on disk after the failure, so it is not lost with the upload.
        QVERIFY(QFile::exists(path));
    }

    void capturePageOpensOnlyAsAWebPage_data()
    {
        QTest::addColumn<QByteArray>("pageUrl");
        QTest::addColumn<QString>("reported"); // empty: opened
        QTest::newRow("https") << QByteArray("https://corvane.example/captures/c") << QString();
        // The scheme is compared without regard to case: QUrl turns "HTTP" into "http".
        QTest::newRow("http upper case") << QByteArray("HTTP://corvane.example/captures/c") << QString();
        // The report names the scheme only and leaves out the rest of the address. An address
        // without a scheme is reported as "relative".
        QTest::newRow("file") << QByteArray("file:///home/user/.ssh/id_ed25519") << QStringLiteral("file:");
        QTest::newRow("other scheme") << QByteArray("corvane://auth?retrievalToken=evil") << QStringLiteral("corvane:");
        QTest::newRow("relative") << QByteArray("captures/c") << QStringLiteral("relative");
    }
    void capturePageOpensOnlyAsAWebPage()
    {
        QFETCH(QByteArray, pageUrl);
        QFETCH(QString, reported);
        env->backend.script("POST", QStringLiteral("/api/captures"),
                            ScriptedReply::json(200, "{\"id\":\"c\",\"url\":\"" + pageUrl + "\",\"upload\":{\"url\":\"http://x/u\"}}"));
        const Outcome outcome = awaitTask(ServerAPI::uploadRecording(
            QUrl::fromLocalFile(writeFile(QStringLiteral("r.mp4"), "movie")), QStringLiteral("video/mp4"), [] {},
            [](const RecordingState &) {}, [](const QString &) {}));
        QVERIFY(outcome.isSuccess());
        QCOMPARE(env->urlOpener.openedUrls().size(), reported.isEmpty() ? 1 : 0);
        // A page that is not opened does not stop the upload, and the outcome remains a success in
        // every row.
        QCOMPARE(env->directUploader.startedUploads().size(), 1);
        if (reported.isEmpty()) {
            QVERIFY(env->crashReporter.capturedMessages().isEmpty());
        } else {
            QCOMPARE(env->crashReporter.capturedMessages(),
                     QStringList{QStringLiteral("uploadRecording(fileURL:contentType:cancel:setState:) did not open the "
                                                "capture page, its address is not http or https but ")
                                 + reported});
        }
    }

    void uploadRecordingFailures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("expected");
        // Each row names its cause in `failure`, which the test turns into a state of the
        // environment. The text of the inner error is kept behind the prefix "createCapture
        // failed: ".
        QTest::newRow("no token") << QStringLiteral("token")
                                  << QStringLiteral("createCapture failed: The app is not authenticated with the Corvane server");
        QTest::newRow("401") << QStringLiteral("401")
                             << QStringLiteral("createCapture failed: failed to POST to /api/captures: expected POST "
                                               "/api/captures to return 200; statusCode=401 data=who?");
        QTest::newRow("cancelled before upload") << QStringLiteral("cancel") << QStringLiteral("cancelled before upload");
    }
    void uploadRecordingFailures()
    {
        QFETCH(QString, failure);
        QFETCH(QString, expected);
        auto token = std::make_shared<CancellationToken>();
        if (failure == u"token")
            env->keychain.items().clear();
        if (failure == u"401")
            env->backend.script("POST", QStringLiteral("/api/captures"), ScriptedReply::text(401, "who?"));
        if (failure == u"cancel") {
            // Cancels while the server handles the request and still answers with a valid capture.
            // The token must be looked at once more after the answer, or the page would open and
            // the upload start.
            env->backend.setHandler("POST", QStringLiteral("/api/captures"), [&](const RecordedRequest &) {
                token->cancel();
                return ScriptedReply::json(200, "{\"id\":\"c\",\"url\":\"http://x/c\",\"upload\":{\"url\":\"http://x/u\"}}");
            });
        }
        QList<RecordingState> states;
        const Outcome outcome = awaitTask(ServerAPI::uploadRecording(
            QUrl::fromLocalFile(QStringLiteral("/tmp/r.mp4")), QStringLiteral("video/mp4"), [] {},
            [&](const RecordingState &state) { states.append(state); }, [](const QString &) {}, token));

        QCOMPARE(outcome, Outcome::failure(expected));
        // CreatingCapture is reported before the request, so it appears in each row, and no
        // Uploading state may follow it.
        QCOMPARE(states.size(), 1);
        QVERIFY(states[0].as<RecordingState::CreatingCapture>());
        QVERIFY(env->urlOpener.openedUrls().isEmpty());
        QVERIFY(env->directUploader.startedUploads().isEmpty());
        // A cancellation is the user's wish and is not reported. The other failures are reported
        // with the same text that the caller gets.
        QCOMPARE(env->crashReporter.capturedMessages(), failure == u"cancel" ? QStringList() : QStringList{expected});
    }
};

QTEST_GUILESS_MAIN(ServerApiTest)
#include "tst_serverapi.moc"
