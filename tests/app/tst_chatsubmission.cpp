#include "CoreFixture.h"

#include "model/ActionResult.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(ScriptedReply)

namespace {

const QString appendSignature = QStringLiteral("appendMessage(text:screenshotURLs:isSuggestTools:clear:)");

QString textOf(const Message &message)
{
    if (!message.content || message.content->isEmpty())
        return QString();
    const auto *text = std::get_if<MessageContentPart::Text>(&message.content->first().value);
    return text ? text->text : QString();
}

Message userMessage(const QString &text)
{
    return Message{QUuid::createUuid(), MessageRole::User,
                   QList<MessageContentPart>{MessageContentPart{MessageContentPart::Text{text}}}, std::nullopt, false};
}

QJsonObject lastBody(const LoopbackBackend &backend, const QString &path)
{
    const QList<RecordedRequest> requests = backend.requests("POST", path);
    return requests.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(requests.last().body).object();
}

// A PNG padded with zeros behind its end to exactly `size` bytes; image readers stop at the end chunk.
QUrl paddedPng(const QString &path, qint64 size)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    image.save(path, "PNG");
    QFile file(path);
    file.open(QIODevice::Append);
    file.write(QByteArray(size - file.size(), '\0'));
    return QUrl::fromLocalFile(path);
}

QUrl smallPng(const QString &path)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    image.save(path, "PNG");
    return QUrl::fromLocalFile(path);
}

} // namespace

class ChatSubmissionTest : public QObject
{
    Q_OBJECT

private slots:
    void plainReplyStreamsIntoTheThread();
    void submittedContent_data();
    void submittedContent();
    void requestSubmitIsIgnoredWhileAReplyStreams();
    void secondSendDuringAReplyIsRefused();
    void failedReplyKeepsWhatArrived_data();
    void failedReplyKeepsWhatArrived();
    void suggestToolsReply_data();
    void suggestToolsReply();
    void unauthenticatedSubmissionPutsTheInputBack_data();
    void unauthenticatedSubmissionPutsTheInputBack();
    void failedScreenshotIsOfferedAndLeftOut();
    void everyUploadFailingStillSendsTheMessage();
    void largeScreenshotsAreRecompressed_data();
    void largeScreenshotsAreRecompressed();
    void saveDialog_data();
    void saveDialog();
    void actionIntentResults_data();
    void actionIntentResults();
    void rerunningAnIntentStartsOverAtLoading();
};

void ChatSubmissionTest::plainReplyStreamsIntoTheThread()
{
    CoreFixture f;
    CorvaneApp &core = f.app();
    f.backend.script("POST", QStringLiteral("/api/threads"), ScriptedReply::text(200, "abc"));
    const Activity activity = WebsiteActivity{QStringLiteral("com.google.Chrome"), QStringLiteral("Docs"),
                                              QStringLiteral("https://example.org/")};
    core.setCurrentActivity(activity);
    core.setInputValue(QStringLiteral("hello"));
    QList<std::optional<Message>> updates;
    connect(&core, &CorvaneApp::streamingMessageChanged, &core, [&] { updates.append(core.streamingMessage()); });

    awaitTask(core.submit(false));

    QCOMPARE(updates.size(), 5);
    QCOMPARE(updates.last(), std::optional<Message>());
    QStringList texts;
    QSet<QUuid> ids;
    for (int index = 0; index < 4; ++index) {
        texts.append(textOf(*updates[index]));
        ids.insert(updates[index]->id);
        QCOMPARE(updates[index]->role, MessageRole::Assistant);
        QCOMPARE(updates[index]->isSuggestTools, std::optional<bool>(false));
    }
    QCOMPARE(texts, (QStringList{QString(), QStringLiteral("a"), QStringLiteral("ab"), QStringLiteral("abc")}));
    QCOMPARE(ids.size(), 4);

    QCOMPARE(core.messages().size(), 2);
    QCOMPARE(textOf(core.messages()[0]), QStringLiteral("hello"));
    QCOMPARE(core.messages()[0].role, MessageRole::User);
    QCOMPARE(core.messages()[1], *updates[3]);
    QVERIFY(core.inputValue().isEmpty());
    QVERIFY(!core.isSubmitting());

    const QJsonObject body = lastBody(f.backend, QStringLiteral("/api/threads"));
    QCOMPARE(body.value(u"messages").toArray().size(), 1);
    const QJsonObject metadata = body.value(u"metadata").toObject();
    QCOMPARE(metadata.value(u"title").toString(), QStringLiteral("Docs"));
    QCOMPARE(metadata.value(u"bundleIdentifier").toString(), QStringLiteral("com.google.Chrome"));
    QCOMPARE(metadata.value(u"url").toString(), QStringLiteral("https://example.org/"));
}

void ChatSubmissionTest::submittedContent_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("expectedMessages");
    // Nothing typed: the thread (one earlier message) is sent again unchanged, with the reply appended.
    QTest::newRow("empty input resends the thread") << QString() << 2;
    QTest::newRow("blanks are text") << QStringLiteral("  ") << 3;
}

void ChatSubmissionTest::submittedContent()
{
    QFETCH(QString, input);
    QFETCH(int, expectedMessages);
    CoreFixture f;
    CorvaneApp &core = f.app();
    const Message earlier = userMessage(QStringLiteral("earlier"));
    core.setMessages({earlier});
    core.setInputValue(input);

    awaitTask(core.submit(false));

    QCOMPARE(core.messages().size(), expectedMessages);
    QCOMPARE(core.messages().first(), earlier);
    if (expectedMessages == 3)
        QCOMPARE(textOf(core.messages()[1]), input);
    QCOMPARE(f.backend.requests("POST", QStringLiteral("/api/threads")).size(), 1);
    QCOMPARE(lastBody(f.backend, QStringLiteral("/api/threads")).value(u"messages").toArray().size(), expectedMessages - 1);
    QVERIFY(core.inputValue().isEmpty());
}

void ChatSubmissionTest::requestSubmitIsIgnoredWhileAReplyStreams()
{
    CoreFixture f;
    CorvaneApp &core = f.app();
    core.setInputValue(QStringLiteral("hello"));
    core.setStreamingMessage(userMessage(QStringLiteral("reply under way")));
    core.requestSubmit(false);
    CoreFixture::runPostedEvents();
    QVERIFY(!core.isSubmitting());
    QCOMPARE(core.inputValue(), QStringLiteral("hello"));

    core.setStreamingMessage(std::nullopt);
    QSignalSpy submitting(&core, &CorvaneApp::isSubmittingChanged);
    core.requestSubmit(true);
    QVERIFY(submitting.wait());
    QVERIFY(core.isSubmitting());
    QVERIFY(submitting.wait());
    QVERIFY(!core.isSubmitting());
    QCOMPARE(core.messages().size(), 2);
    QCOMPARE(core.messages().first().isSuggestTools, std::optional<bool>(true));
    QCOMPARE(f.backend.requests("POST", QStringLiteral("/api/threads-tools")).size(), 1);
}

void ChatSubmissionTest::secondSendDuringAReplyIsRefused()
{
    CoreFixture f;
    CorvaneApp &core = f.app();
    const Message streaming = userMessage(QStringLiteral("under way"));
    core.setStreamingMessage(streaming);

    awaitTask(core.sendMessagesToServerAndStreamResponse(false));
    CoreFixture::runPostedEvents();

    QCOMPARE(core.streamingMessage(), std::optional<Message>(streaming));
    QVERIFY(core.messages().isEmpty());
    QVERIFY(f.backend.requests().isEmpty());
    QCOMPARE(f.alertTexts(), QStringList{QStringLiteral("sendMessagesToServerAndStreamResponse(_:) expected streamingMessage "
                                                        "to be nil; were we called before the previous message finished?")});
}

void ChatSubmissionTest::failedReplyKeepsWhatArrived_data()
{
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<QString>("kept");
    // A character is complete once the next one begins: "d" completes "c" and is itself lost.
    ScriptedReply dropped = ScriptedReply::text(200, QByteArray());
    dropped.pieces = {{"ab", 20}, {"cd", 20}};
    dropped.dropAfterPieces = true;
    QTest::newRow("stream breaks after four characters") << dropped << QStringLiteral("abcd");
    QTest::newRow("server error") << ScriptedReply::text(500, "boom") << QString();
    // The streamed endpoint turns a refused token into a text error: ordinary failure, token kept.
    QTest::newRow("token refused") << ScriptedReply::text(401, "bad token") << QString();
}

void ChatSubmissionTest::failedReplyKeepsWhatArrived()
{
    QFETCH(ScriptedReply, reply);
    QFETCH(QString, kept);
    CoreFixture f;
    CorvaneApp &core = f.app();
    f.backend.script("POST", QStringLiteral("/api/threads"), reply);
    core.setInputValue(QStringLiteral("hello"));

    awaitTask(core.submit(false));
    CoreFixture::runPostedEvents();

    QCOMPARE(core.messages().size(), 2);
    QCOMPARE(core.messages()[1].role, MessageRole::Assistant);
    QCOMPARE(textOf(core.messages()[1]), kept);
    QVERIFY(!core.streamingMessage());
    QVERIFY(core.inputValue().isEmpty());
    QCOMPARE(f.alertTexts().size(), 1);
    QVERIFY(f.alertTexts().first().startsWith(QStringLiteral("sendMessagesToServerAndStreamResponse(_:) postThread failed ")));
    QVERIFY(f.keychain.items().contains(Authentication::accessTokenKey));
}

void ChatSubmissionTest::suggestToolsReply_data()
{
    QTest::addColumn<QString>("failingPath");
    QTest::addColumn<QByteArray>("toolsAnswer");
    QTest::addColumn<bool>("newSpecs");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<bool>("expectsIntents");
    QTest::newRow("content and intents") << QString() << QByteArray() << true << QStringLiteral("Here is an action you can run.") << true;
    QTest::newRow("no content")
        << QString()
        << QByteArray("{\"responseWithToolCalls\":{\"message\":{},\"actionIntents\":[{\"actionKey\":\"echo\","
                      "\"integrationKey\":\"echo\",\"arguments\":{},\"dynamicOptions\":{}}]}}")
        << true << QString() << true;
    QTest::newRow("no intents") << QString() << QByteArray("{\"responseWithToolCalls\":{\"message\":{\"content\":\"none\"}}}")
                                << true << QStringLiteral("none") << false;
    QTest::newRow("specifications fail") << QStringLiteral("/api/integration-specs") << QByteArray() << false << QString() << false;
    QTest::newRow("tools request fails") << QStringLiteral("/api/threads-tools") << QByteArray() << true << QString() << false;
}

void ChatSubmissionTest::suggestToolsReply()
{
    QFETCH(QString, failingPath);
    QFETCH(QByteArray, toolsAnswer);
    QFETCH(bool, newSpecs);
    QFETCH(QString, expectedText);
    QFETCH(bool, expectsIntents);
    CoreFixture f;
    CorvaneApp &core = f.app();
    if (failingPath == QLatin1String("/api/integration-specs"))
        f.backend.script("GET", failingPath, ScriptedReply::text(500, "down"));
    else if (!failingPath.isEmpty())
        f.backend.script("POST", failingPath, ScriptedReply::text(500, "down"));
    if (!toolsAnswer.isEmpty())
        f.backend.script("POST", QStringLiteral("/api/threads-tools"), ScriptedReply::json(200, toolsAnswer));
    IntegrationSpecMap earlier;
    earlier[QStringLiteral("earlier")] = IntegrationSpec{};
    core.setIntegrationSpecs(earlier);
    core.setInputValue(QStringLiteral("Suggest tools"));

    awaitTask(core.submit(true));
    CoreFixture::runPostedEvents();

    QCOMPARE(core.integrationSpecs().count(QStringLiteral("echo")), size_t(newSpecs));
    QCOMPARE(core.integrationSpecs().count(QStringLiteral("earlier")), size_t(!newSpecs));
    QCOMPARE(core.messages().size(), 2);
    const Message &reply = core.messages()[1];
    QCOMPARE(reply.isSuggestTools, std::optional<bool>(false));
    QCOMPARE(reply.content.has_value(), failingPath.isEmpty() ? !expectedText.isEmpty() : true);
    QCOMPARE(textOf(reply), expectedText);
    QCOMPARE(reply.actionIntents.has_value(), expectsIntents);
    if (expectsIntents)
        QCOMPARE(reply.actionIntents->first().actionKey, QStringLiteral("echo"));
    QCOMPARE(f.alertTexts().size(), failingPath.isEmpty() ? 0 : 1);
}

void ChatSubmissionTest::unauthenticatedSubmissionPutsTheInputBack_data()
{
    QTest::addColumn<bool>("withScreenshot");
    QTest::addColumn<bool>("suggestTools");
    QTest::addColumn<bool>("tokenStored");
    QTest::addColumn<int>("messagesAfter");
    QTest::addColumn<bool>("removalFails");
    QTest::newRow("no token, text: the message stays, the send fails") << false << false << false << 1 << false;
    QTest::newRow("no token, screenshot: the upload fails first") << true << false << false << 0 << false;
    QTest::newRow("token refused by the tools endpoints") << false << true << true << 1 << false;
    // The keychain keeps the refused token: the link starts all the same, and the chat takes the next submission.
    QTest::newRow("token refused by the tools endpoints, removal fails") << false << true << true << 1 << true;
    QTest::newRow("token refused by the upload, removal fails") << true << false << true << 0 << true;
}

void ChatSubmissionTest::unauthenticatedSubmissionPutsTheInputBack()
{
    QFETCH(bool, withScreenshot);
    QFETCH(bool, suggestTools);
    QFETCH(bool, tokenStored);
    QFETCH(int, messagesAfter);
    QFETCH(bool, removalFails);
    CoreFixture f;
    CorvaneApp &core = f.app();
    if (!tokenStored) {
        f.keychain.items().clear();
    } else {
        f.backend.script("GET", QStringLiteral("/api/integration-specs"), ScriptedReply::text(401, "refused"));
        f.backend.script("POST", QStringLiteral("/api/raw-upload"), ScriptedReply::text(401, "refused"));
    }
    f.keychain.setRemovalFails(removalFails);
    const QList<QUrl> screenshots =
        withScreenshot ? QList<QUrl>{smallPng(f.temporary.filePath(QStringLiteral("shot.png")))} : QList<QUrl>{};
    core.setInputValue(QStringLiteral("hello"));
    core.setScreenshotUrls(screenshots);

    awaitTask(core.submit(suggestTools));

    QCOMPARE(core.messages().size(), messagesAfter);
    QCOMPARE(core.inputValue(), QStringLiteral("hello"));
    QCOMPARE(core.screenshotUrls(), screenshots);
    QVERIFY(!core.isSubmitting());
    QVERIFY(!core.streamingMessage());
    QCOMPARE(f.keychain.items().contains(Authentication::accessTokenKey), removalFails);
    // The account link has started: its prompt was answered, and the link page opened.
    QCOMPARE(f.urlOpener.openedUrls(), QList<QUrl>{QUrl(f.backend.baseAddress() + QStringLiteral("/link"))});
    QCOMPARE(f.backend.requests("POST", QStringLiteral("/api/raw-upload")).size(), withScreenshot && tokenStored ? 1 : 0);
    CoreFixture::runPostedEvents();
    QStringList alerts = f.alertTexts();
    alerts.removeAll(QStringLiteral("Sign in or create a Corvane account and connect it to this app to continue"));
    if (removalFails) {
        QCOMPARE(alerts.size(), 1);
        const QString signature = withScreenshot ? appendSignature : QStringLiteral("sendMessagesToServerAndStreamResponse(_:)");
        QCOMPARE(alerts.constFirst(), signature + QStringLiteral(" failed to delete the access token Could not remove "
                                                                 "CorvaneAccessToken from the keychain: no keychain"));
    } else {
        QVERIFY(alerts.isEmpty());
    }
}

void ChatSubmissionTest::failedScreenshotIsOfferedAndLeftOut()
{
    CoreFixture f;
    CorvaneApp &core = f.app();
    const QUrl first = smallPng(f.temporary.filePath(QStringLiteral("first.png")));
    const QUrl missing = QUrl::fromLocalFile(f.temporary.filePath(QStringLiteral("gone.png")));
    const QUrl third = smallPng(f.temporary.filePath(QStringLiteral("third.png")));
    f.savePanel.setAnswer(QUrl::fromLocalFile(f.temporary.filePath(QStringLiteral("no/such/folder/saved.png"))));
    core.setInputValue(QStringLiteral("look"));
    core.setScreenshotUrls({first, missing, third});

    awaitTask(core.submit(false));
    CoreFixture::runPostedEvents();

    QCOMPARE(core.messages().size(), 2);
    const QList<MessageContentPart> content = *core.messages().first().content;
    QCOMPARE(content.size(), 3);
    QCOMPARE(std::get<MessageContentPart::Text>(content[0].value).text, QStringLiteral("look"));
    const auto firstImage = std::get<MessageContentPart::Image>(content[1].value);
    const auto thirdImage = std::get<MessageContentPart::Image>(content[2].value);
    QCOMPARE(firstImage.local, std::optional<QUrl>(first));
    QCOMPARE(thirdImage.local, std::optional<QUrl>(third));
    QVERIFY(firstImage.remote.toString().endsWith(QStringLiteral("first.png")));
    QVERIFY(thirdImage.remote.toString().endsWith(QStringLiteral("third.png")));
    QCOMPARE(f.backend.requests("POST", QStringLiteral("/api/raw-upload")).size(), 2);

    QCOMPARE(f.alertTexts().size(), 1);
    QVERIFY(f.alertTexts().first().startsWith(appendSignature + QStringLiteral(" postRawUpload failed ")));
    QCOMPARE(f.savePanel.shown().size(), 1);
    const FakeSavePanel::Shown shown = f.savePanel.shown().first();
    QVERIFY(shown.message.startsWith(QStringLiteral("An error occurred while uploading: ")));
    QVERIFY(shown.message.endsWith(QStringLiteral("\n\nChoose a location to save your recording")));
    QVERIFY(QRegularExpression(QStringLiteral("^Recording \\d{4}-\\d\\d-\\d\\dT\\d\\d\\.\\d\\d\\.\\d\\dZ\\.png$"))
                .match(shown.suggestedName)
                .hasMatch());
    const QStringList reports = f.capture.reports();
    QVERIFY(std::any_of(reports.begin(), reports.end(), [](const QString &report) {
        return report.startsWith(appendSignature + QStringLiteral(" failed to save file to user-specified location "));
    }));
}

void ChatSubmissionTest::everyUploadFailingStillSendsTheMessage()
{
    CoreFixture f;
    CorvaneApp &core = f.app();
    f.backend.script("POST", QStringLiteral("/api/raw-upload"), ScriptedReply::text(500, "full"));
    core.setScreenshotUrls({smallPng(f.temporary.filePath(QStringLiteral("a.png")))});

    awaitTask(core.submit(false));

    QCOMPARE(core.messages().size(), 2);
    QCOMPARE(core.messages().first().content, std::optional<QList<MessageContentPart>>(QList<MessageContentPart>{}));
    QVERIFY(core.screenshotUrls().isEmpty());
    QCOMPARE(f.backend.requests("POST", QStringLiteral("/api/threads")).size(), 1);
}

void ChatSubmissionTest::largeScreenshotsAreRecompressed_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("recompressed");
    QTest::newRow("exactly 4 MiB") << qint64(4194304) << false;
    QTest::newRow("one byte more") << qint64(4194305) << true;
}

void ChatSubmissionTest::largeScreenshotsAreRecompressed()
{
    QFETCH(qint64, size);
    QFETCH(bool, recompressed);
    CoreFixture f;
    CorvaneApp &core = f.app();
    QTemporaryDir screenshots;
    const QUrl screenshot = paddedPng(screenshots.filePath(QStringLiteral("big.png")), size);
    core.setScreenshotUrls({screenshot});

    awaitTask(core.submit(false));

    const QList<RecordedRequest> uploads = f.backend.requests("POST", QStringLiteral("/api/raw-upload"));
    QCOMPARE(uploads.size(), 1);
    QCOMPARE(uploads.first().bodySize == size, !recompressed);
    if (recompressed)
        QVERIFY(!QImage::fromData(uploads.first().body, "PNG").isNull());
    QCOMPARE(std::get<MessageContentPart::Image>(core.messages().first().content->first().value).local,
             std::optional<QUrl>(screenshot));
    // The temporary file of a recompression is gone once its upload succeeded.
    QCOMPARE(QDir(f.temporary.path()).entryList(QDir::Files), QStringList());
}

void ChatSubmissionTest::saveDialog_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("confirmed on an existing file replaces it") << true;
    QTest::newRow("cancelled writes nothing") << false;
}

void ChatSubmissionTest::saveDialog()
{
    QFETCH(bool, confirmed);
    CoreFixture f;
    CorvaneApp &core = f.app();
    const QUrl screenshot = smallPng(f.temporary.filePath(QStringLiteral("shot.png")));
    const QString destination = f.temporary.filePath(QStringLiteral("existing.png"));
    QFile existing(destination);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("old");
    existing.close();
    f.savePanel.setAnswer(confirmed ? std::optional<QUrl>(QUrl::fromLocalFile(destination)) : std::nullopt);

    core.saveRecordingWithPanel(screenshot, std::nullopt);

    QCOMPARE(f.savePanel.shown().first().message, QStringLiteral("Choose a location to save your recording"));
    QFile saved(destination);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QFile original(screenshot.toLocalFile());
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll() == original.readAll(), confirmed);
    QCOMPARE(CorvaneApp::suggestedSaveFileName(screenshot, QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC)),
             QStringLiteral("Recording 2024-05-01T09.30.00Z.png"));
}

void ChatSubmissionTest::actionIntentResults_data()
{
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<bool>("tokenStored");
    QTest::addColumn<QString>("failure");
    QTest::newRow("success") << ScriptedReply::json(200, "{\"done\":true}") << true << QString();
    QTest::newRow("server error") << ScriptedReply::text(500, "no")
                                  << true << QStringLiteral("Expected POST /api/execute-action to return 200, got 500: no");
    QTest::newRow("no token") << ScriptedReply::json(200, "{}") << false
                              << QStringLiteral("This integration has not been configured yet");
}

void ChatSubmissionTest::actionIntentResults()
{
    QFETCH(ScriptedReply, reply);
    QFETCH(bool, tokenStored);
    QFETCH(QString, failure);
    CoreFixture f;
    CorvaneApp &core = f.app();
    if (!tokenStored)
        f.keychain.items().clear();
    f.backend.script("POST", QStringLiteral("/api/execute-action"), reply);
    ActionIntent intent;
    intent.actionKey = QStringLiteral("echo");
    intent.integrationKey = QStringLiteral("echo");
    QList<size_t> kinds;
    connect(&core, &CorvaneApp::actionResultsChanged, &core,
            [&] { kinds.append(core.actionResults().value(intent.clientID).value.index()); });

    QSignalSpy changes(&core, &CorvaneApp::actionResultsChanged);
    core.requestExecuteActionIntent(intent);
    QVERIFY(changes.wait());
    if (changes.size() < 2)
        QVERIFY(changes.wait());

    QCOMPARE(kinds.first(), size_t(2)); // loading
    const ActionResult result = core.actionResults().value(intent.clientID);
    if (failure.isEmpty()) {
        const auto *success = std::get_if<ActionResult::Success>(&result.value);
        QVERIFY(success);
        QCOMPARE(success->result.at(QStringLiteral("done")), JSONValue::fromBool(true));
    } else {
        const auto *failed = std::get_if<ActionResult::Failure>(&result.value);
        QVERIFY(failed);
        QVERIFY2(failed->message.startsWith(failure), qPrintable(failed->message));
    }
    // Running an action never starts the account link.
    QVERIFY(f.urlOpener.openedUrls().isEmpty());
    QVERIFY(f.capture.alertPresenter.presentedAlerts().isEmpty());
}

void ChatSubmissionTest::rerunningAnIntentStartsOverAtLoading()
{
    CoreFixture f;
    CorvaneApp &core = f.app();
    f.backend.script("POST", QStringLiteral("/api/execute-action"), ScriptedReply::json(200, "{}"));
    ActionIntent intent;
    awaitTask(core.executeActionIntent(intent));
    QVERIFY(std::holds_alternative<ActionResult::Success>(core.actionResults().value(intent.clientID).value));

    QCoro::Task<void> rerun = core.executeActionIntent(intent);
    QVERIFY(std::holds_alternative<ActionResult::Loading>(core.actionResults().value(intent.clientID).value));
    awaitTask(std::move(rerun));
    QVERIFY(std::holds_alternative<ActionResult::Success>(core.actionResults().value(intent.clientID).value));
}

QTEST_MAIN(ChatSubmissionTest)
#include "tst_chatsubmission.moc"
