/*
 * Drives the thread controller and the input bar controller against a fake core, without loading a
 * view, and checks what they write into the core and what they offer to views. A test puts
 * messages, results or specifications into the core, calls a controller method, and then reads the
 * core back or inspects the map the controller builds for a card. ToolsFixture holds the wiring
 * that the action card tests share, while the other tests build a core of their own. No state
 * passes from one test to the next, so their order does not matter.
 */
#include "FakeCore.h"

#include "base/PlatformService.h"
#include "platform/desktop/fake/FakeClipboard.h"
#include "platform/desktop/fake/FakeNotifications.h"
#include "ui/thread/InputBarController.h"
#include "ui/thread/MessageTextPart.h"
#include "ui/thread/ThreadController.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

namespace {

// The name is the key in upper case, so "to" becomes "TO". A test can therefore see from a row's
// label whether the card took it from the specification or fell back to the bare key.
InputSpec input(const char *key, BaseDataType type, std::optional<bool> required)
{
    InputSpec spec;
    spec.key = QString::fromLatin1(key);
    spec.name = spec.key.toUpper();
    spec.displayType = type;
    spec.required = required;
    return spec;
}

// An assistant message with one "send" intent of the "mail" integration, whose "to" is required.
struct ToolsFixture
{
    // The message goes in with "to" present but empty, so the card starts with Run disabled, and
    // "subject" filled, so a test can check that editing one argument leaves the other alone.
    // Tests that need another start change the core's copy afterwards.
    ToolsFixture()
    {
        intent.actionKey = QStringLiteral("send");
        intent.integrationKey = QStringLiteral("mail");
        intent.arguments = {{"to", JSONValue::fromString("")}, {"subject", JSONValue::fromString("Hi")}};
        Message reply;
        reply.id = QUuid::createUuid();
        reply.role = MessageRole::Assistant;
        reply.actionIntents = QList<ActionIntent>{intent};
        messageId = reply.id.toString(QUuid::WithoutBraces);
        // Both ids are kept without braces, the form in which the controller hands ids out;
        // lastMessageId() is compared with the same form further down.
        clientId = intent.clientID.toString(QUuid::WithoutBraces);

        ActionSpec action;
        action.name = QStringLiteral("Send mail");
        action.inputSchemas = {input("to", BaseDataType::String, true), input("subject", BaseDataType::String, std::nullopt)};
        action.outputSchemas = QList<InputSpec>{input("id", BaseDataType::String, std::nullopt)};
        IntegrationSpec integration;
        integration.logoUrl = QStringLiteral("https://example.org/logo.png");
        integration.actions = {{"send", action}};

        core.setMessages({textMessage(MessageRole::User, "send it"), reply});
        core.setIntegrationSpecs({{"mail", integration}});
        // The core already holds the thread and the specifications when it is attached. The
        // controller has to read the state it finds, because no change signal follows for this
        // data.
        controller.setCore(&core);
    }

    // Builds the card anew on each call, so a test sees the state after its last change and can't
    // hold on to an old map by accident. The false selects the message in the thread, not the
    // streaming reply.
    QVariantMap card() const { return controller.actionCard(messageId, false, clientId); }
    // Returns a copy of the first intent of the last message. It needs a thread whose last message
    // carries intents; with the user's message alone, the optional it dereferences would be empty.
    ActionIntent storedIntent() const { return core.messages().last().actionIntents->first(); }

    // The core is declared before the controller, so it is destroyed after it and the controller's
    // pointer stays valid for its whole life.
    FakeCore core;
    ThreadController controller;
    ActionIntent intent;
    QString messageId;
    QString clientId;
};

// Keeps the order of the card's rows, which the tests compare as well: it tells rows ordered by
// the schemas from rows ordered by argument key.
QStringList rowNames(const QVariantMap &card)
{
    QStringList names;
    for (const QVariant &row : card.value("rows").toList())
        names.append(row.toMap().value("name").toString());
    return names;
}

} // namespace

class ThreadControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void retryCutsTheThreadBack_data();
    void retryCutsTheThreadBack();
    void retryOfAMissingMessageChangesNothing();
    void listKeepsTheRowsOfMessagesThatStay();
    void copiesTheTextParts();
    void streamingTextsGrowInTheirParts();
    void runIsDisabledUntilEveryRequiredArgumentIsSet_data();
    void runIsDisabledUntilEveryRequiredArgumentIsSet();
    void editsAreWrittenIntoTheMessageAsText();
    void editsThroughTheStreamingReplyGoIntoIt();
    void cardFollowsTheResult();
    void backRemovesOnlyThatResult();
    void cardWithoutSpecificationsUsesTheActionKey();
    void inputSubmitsOrBreaksTheLine();
    void suggestToolsFillsAnEmptyInput_data();
    void suggestToolsFillsAnEmptyInput();
    void removesTheScreenshotAtItsPosition();
};

// The thread has four messages, numbered 0 to 3, with the user's at the even positions. The
// optional is what the retried message itself says about tools: an unset value and false both have
// to lead to a plain submission, true to one that asks for tools.
void ThreadControllerTest::retryCutsTheThreadBack_data()
{
    QTest::addColumn<int>("retried");
    QTest::addColumn<std::optional<bool>>("isSuggestTools");
    QTest::addColumn<bool>("asksForTools");

    QTest::newRow("first message, plain") << 0 << std::optional<bool>() << false;
    QTest::newRow("middle message asked for tools") << 2 << std::optional<bool>(true) << true;
    QTest::newRow("last message keeps the thread") << 3 << std::optional<bool>(false) << false;
}

void ThreadControllerTest::retryCutsTheThreadBack()
{
    QFETCH(int, retried);
    QFETCH(std::optional<bool>, isSuggestTools);
    FakeCore core;
    QList<Message> thread;
    // Only the retried message carries the row's flag; the others have none. A controller that
    // read the flag from a different message would fail the row that expects true.
    for (int index = 0; index < 4; ++index)
        thread.append(textMessage(index % 2 ? MessageRole::Assistant : MessageRole::User, QString::number(index),
                                  index == retried ? isSuggestTools : std::nullopt));
    core.setMessages(thread);
    ThreadController controller;
    controller.setCore(&core);

    controller.retryMessage(thread[retried].id.toString());
    // The retried message itself stays and everything after it goes. Retrying 0 leaves one
    // message, retrying 2 leaves three, and retrying 3 leaves all four, so nothing is cut but the
    // thread is still submitted.
    QCOMPARE(core.messages(), thread.mid(0, retried + 1));
    QFETCH(bool, asksForTools);
    // The fake core records one flag per submission, so this checks both that there was exactly
    // one and which kind it was.
    QCOMPARE(core.submissions, QList<bool>{asksForTools});
}

void ThreadControllerTest::retryOfAMissingMessageChangesNothing()
{
    FakeCore core;
    const QList<Message> thread = {textMessage(MessageRole::User, "a")};
    core.setMessages(thread);
    ThreadController controller;
    controller.setCore(&core);
    // A fresh id matches no message. The call must neither cut the thread nor submit it, since
    // there is no position to cut at.
    controller.retryMessage(QUuid::createUuid().toString());
    QCOMPARE(core.messages(), thread);
    QVERIFY(core.submissions.isEmpty());
}

// Views keep a delegate per row, so the model has to turn each new list of messages into the
// smallest change: insert, change or remove. A model reset would give the same contents but throw
// away the delegates with their scroll position and focus.
void ThreadControllerTest::listKeepsTheRowsOfMessagesThatStay()
{
    FakeCore core;
    ThreadController controller;
    controller.setCore(&core);
    MessageListModel *model = controller.messageModel();
    // The spies are attached while the thread is still empty, so the first message counts as an
    // insertion too and the two calls below give two signals.
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);

    const Message first = textMessage(MessageRole::User, "a");
    const Message second = textMessage(MessageRole::Assistant, "b");
    core.setMessages({first});
    core.setMessages({first, second});
    QCOMPARE(inserted.size(), 2);
    // Argument 1 of rowsInserted is the first new row. Row 1 shows that the second message was
    // added behind the first and that the first was not inserted again.
    QCOMPARE(inserted.last().at(1).toInt(), 1);

    // The copy keeps the id and changes only the content. The id is what makes this an edit of row
    // 1; a message with a new id would be a removal and an insertion.
    Message edited = second;
    edited.content = QList<MessageContentPart>{{MessageContentPart::Text{"b2"}}};
    core.setMessages({first, edited});
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.last().at(0).toModelIndex().row(), 1);

    core.setMessages({first});
    QCOMPARE(removed.size(), 1);
    QCOMPARE(reset.size(), 0);
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(controller.lastMessageId(), first.id.toString(QUuid::WithoutBraces));
}

void ThreadControllerTest::copiesTheTextParts()
{
    FakeClipboard clipboard;
    FakeNotifications notifications;
    // The fakes are declared before their installations, so each installation ends while its fake
    // still exists.
    PlatformService<Clipboard>::Installation clipboardInstallation(&clipboard);
    PlatformService<Notifications>::Installation notificationInstallation(&notifications);

    // The reply mixes text, image and text, so the joined results show that the image leaves no
    // gap or extra separator behind.
    Message reply = textMessage(MessageRole::Assistant, "one");
    reply.content->append({MessageContentPart::Image{QUrl("https://example.org/a.png"), std::nullopt}});
    reply.content->append({MessageContentPart::Text{"two"}});
    Message images;
    images.id = QUuid::createUuid();
    images.role = MessageRole::Assistant;
    images.content = QList<MessageContentPart>{{MessageContentPart::LocalImage{QUrl::fromLocalFile("/tmp/x.png")}}};
    const Message user = textMessage(MessageRole::User, "mine");
    FakeCore core;
    core.setMessages({reply, images, user});
    ThreadController controller;
    controller.setCore(&core);
    const auto id = [](const Message &message) { return message.id.toString(QUuid::WithoutBraces); };

    // The two texts differ in their separator: copyText() joins the parts with a comma and a
    // space, contextMenuText() with a line break. A message of images alone gives an empty text in
    // both, and the context menu has none for the user's message either, although that one has
    // text.
    QCOMPARE(controller.copyText(id(reply), false), QStringLiteral("one, two"));
    QCOMPARE(controller.contextMenuText(id(reply), false), QStringLiteral("one\ntwo"));
    QCOMPARE(controller.copyText(id(images), false), QString());
    QCOMPARE(controller.contextMenuText(id(images), false), QString());
    QCOMPARE(controller.contextMenuText(id(user), false), QString());

    // Copying an empty text still goes through to the clipboard and posts a notification, which is
    // why two notifications are expected below for one copy with text and one without.
    controller.copyToClipboard(controller.copyText(id(images), false));
    QCOMPARE(clipboard.string(), QString());
    controller.copyToClipboard(controller.copyText(id(reply), false));
    QCOMPARE(clipboard.string(), QStringLiteral("one, two"));
    QCOMPARE(notifications.posted().size(), 2);
    QCOMPARE(notifications.posted().first().first, QStringLiteral("Message content copied to clipboard"));
}

// The core sends a new message for every piece of a reply; its texts reach the views through
// parts that keep their identity, and the item itself changes only with the message's shape.
void ThreadControllerTest::streamingTextsGrowInTheirParts()
{
    FakeCore core;
    ThreadController controller;
    controller.setCore(&core);
    // Looks the part up through the item on each call, as a view would. QList::value() and the
    // cast give null for a position that does not exist, so a missing part fails a check and does
    // not crash the test.
    const auto partAt = [&controller](int index) {
        const QVariantMap part = controller.streamingMessageItem().toMap().value("parts").toList().value(index).toMap();
        return qobject_cast<MessageTextPart *>(part.value("textPart").value<QObject *>());
    };
    QSignalSpy itemChanges(&controller, &ThreadController::streamingMessageChanged);

    core.setStreamingMessage(QVariant::fromValue(textMessage(MessageRole::Assistant, "Hel")));
    QPointer<MessageTextPart> first = partAt(0);
    QVERIFY(first);
    QCOMPARE(first->text(), QStringLiteral("Hel"));
    // The map must not carry the text itself. If it did, the item would differ with every piece
    // and the views would have to rebuild the reply each time.
    QVERIFY(!controller.streamingMessageItem().toMap().value("parts").toList().first().toMap().contains("text"));
    QSignalSpy textChanges(first.data(), &MessageTextPart::textChanged);

    core.setStreamingMessage(QVariant::fromValue(textMessage(MessageRole::Assistant, "Hello")));
    // The same object with a longer text: "Hel" became "Hello" through one textChanged and not
    // through a new part.
    QCOMPARE(partAt(0), first.data());
    QCOMPARE(first->text(), QStringLiteral("Hello"));
    QCOMPARE(textChanges.size(), 1);

    // A screenshot and a second text: the first part stays, the second is a new one.
    Message more = textMessage(MessageRole::Assistant, "Hello");
    more.content->append({MessageContentPart::Image{QUrl("https://example.org/a.png"), std::nullopt}});
    more.content->append({MessageContentPart::Text{"two"}});
    // Counts from here, because the earlier pieces have already caused changes of the item. An
    // added part changes the shape of the message and must be announced exactly once.
    const qsizetype changesBefore = itemChanges.size();
    core.setStreamingMessage(QVariant::fromValue(more));
    QCOMPARE(itemChanges.size(), changesBefore + 1);
    QCOMPARE(partAt(0), first.data());
    QCOMPARE(controller.streamingMessageItem().toMap().value("parts").toList().value(1).toMap().value("url"),
             QVariant(QUrl("https://example.org/a.png")));
    // The parts are text, image, text, so the second text is at position 2. The count of
    // textChanges stays at 1 because the first text was sent again unchanged.
    QVERIFY(partAt(2));
    QCOMPARE(partAt(2)->text(), QStringLiteral("two"));
    QCOMPARE(textChanges.size(), 1);

    // The reply ends: the item goes, its parts after it.
    QSignalSpy deleted(first.data(), &QObject::destroyed);
    core.setStreamingMessage(QVariant());
    QVERIFY(!controller.streamingMessageItem().isValid());
    // The part outlives the item for a moment, so that a binding which still refers to it does not
    // meet a deleted object. It is destroyed only when the event loop runs, inside the wait below.
    QVERIFY(first);
    QVERIFY(deleted.wait());

    // The next reply starts with parts of its own.
    core.setStreamingMessage(QVariant::fromValue(textMessage(MessageRole::Assistant, "Next")));
    QVERIFY(partAt(0));
    QCOMPARE(partAt(0)->text(), QStringLiteral("Next"));
}

// The optional says whether the argument exists at all. The rows draw the line between no value
// and a value: a missing key, an empty text, NaN and null block Run, while a single blank and the
// number 0 count as set.
void ThreadControllerTest::runIsDisabledUntilEveryRequiredArgumentIsSet_data()
{
    QTest::addColumn<std::optional<JSONValue>>("to");
    QTest::addColumn<bool>("runDisabled");

    QTest::newRow("missing") << std::optional<JSONValue>() << true;
    QTest::newRow("empty text") << std::optional(JSONValue::fromString("")) << true;
    QTest::newRow("NaN") << std::optional(JSONValue::fromDouble(std::nan(""))) << true;
    QTest::newRow("null") << std::optional(JSONValue::null()) << true;
    QTest::newRow("a blank is a value") << std::optional(JSONValue::fromString(" ")) << false;
    QTest::newRow("zero is a value") << std::optional(JSONValue::fromInteger(0)) << false;
}

void ThreadControllerTest::runIsDisabledUntilEveryRequiredArgumentIsSet()
{
    QFETCH(std::optional<JSONValue>, to);
    ToolsFixture fixture;
    QList<Message> thread = fixture.core.messages();
    // This refers into the local copy of the thread, and QList detaches on the non-const access,
    // so the core keeps its old messages until setMessages() below.
    JSONValue::Object &arguments = (*thread.last().actionIntents)[0].arguments;
    // The fixture sets "to" to an empty text, so the key has to be erased first; otherwise the
    // "missing" row would test the empty text a second time.
    arguments.erase(QStringLiteral("to"));
    if (to)
        arguments[QStringLiteral("to")] = *to;
    fixture.core.setMessages(thread);
    QTEST(fixture.card().value("runDisabled").toBool(), "runDisabled");
}

void ThreadControllerTest::editsAreWrittenIntoTheMessageAsText()
{
    ToolsFixture fixture;
    // The rows follow the order of the input schemas. The argument keys in alphabetical order
    // would give "subject" first.
    QCOMPARE(rowNames(fixture.card()), (QStringList{"TO", "SUBJECT"}));
    QCOMPARE(fixture.card().value("title").toString(), QStringLiteral("Send mail"));
    QVERIFY(fixture.card().value("runDisabled").toBool());

    fixture.controller.setArgument(fixture.messageId, false, fixture.clientId, "to", "ann@example.org");
    const ActionIntent stored = fixture.storedIntent();
    // The edit replaces one argument and nothing else. The client id has to survive in particular,
    // since results are stored under it and later edits look the intent up by it.
    QCOMPARE(stored.arguments.at("to"), JSONValue::fromString("ann@example.org"));
    QCOMPARE(stored.arguments.at("subject"), JSONValue::fromString("Hi"));
    QCOMPARE(stored.clientID, fixture.intent.clientID);
    QCOMPARE(stored.actionKey, fixture.intent.actionKey);
    QVERIFY(!fixture.card().value("runDisabled").toBool());

    // The date is written as text in ISO 8601 form: 3 June 2024, 10:00 in UTC becomes
    // "2024-06-03T10:00:00Z". No schema names "when", so the controller also adds arguments that
    // the specification does not mention.
    fixture.controller.setArgumentDate(fixture.messageId, false, fixture.clientId, "when",
                                       QDateTime(QDate(2024, 6, 3), QTime(10, 0), QTimeZone::utc()));
    QCOMPARE(fixture.storedIntent().arguments.at("when"), JSONValue::fromString("2024-06-03T10:00:00Z"));

    fixture.controller.executeAction(fixture.messageId, false, fixture.clientId);
    QCOMPARE(fixture.core.executed.size(), 1);
    // The core gets the intent as it is stored now, with both edits, and not as it was when the
    // card was first built.
    QCOMPARE(fixture.core.executed.first(), fixture.storedIntent());
}

void ThreadControllerTest::editsThroughTheStreamingReplyGoIntoIt()
{
    ToolsFixture fixture;
    // The reply is moved out of the thread and set as the streaming message, with the same ids.
    // Only the true passed below tells the controller where to look for it.
    const Message streaming = fixture.core.messages().last();
    const QList<Message> thread = fixture.core.messages().mid(0, 1);
    fixture.core.setMessages(thread);
    fixture.core.setStreamingMessage(QVariant::fromValue(streaming));
    fixture.controller.setArgument(fixture.messageId, true, fixture.clientId, "to", "x");
    // The thread has to stay equal to what it was, while the edit shows up in the streaming
    // message that the core holds.
    QCOMPARE(fixture.core.messages(), thread);
    const Message stored = fixture.core.streamingMessage().value<Message>();
    QCOMPARE(stored.actionIntents->first().arguments.at("to"), JSONValue::fromString("x"));
}

// Takes one card through the states none, loading, success and failure by changing only the core's
// results. While loading, the card keeps showing the arguments; on success the result's values
// take their place.
void ThreadControllerTest::cardFollowsTheResult()
{
    ToolsFixture fixture;
    QCOMPARE(fixture.card().value("state").toString(), QStringLiteral("none"));

    fixture.core.setActionResults({{fixture.intent.clientID, ActionResult{ActionResult::Loading{}}}});
    QCOMPARE(fixture.card().value("state").toString(), QStringLiteral("loading"));
    QCOMPARE(rowNames(fixture.card()), (QStringList{"TO", "SUBJECT"}));

    // The result has two values, but the output schemas name only "id", so "extra" gets no row.
    fixture.core.setActionResults(
        {{fixture.intent.clientID, ActionResult{ActionResult::Success{{{"id", JSONValue::fromString("m1")}, {"extra", JSONValue::null()}}}}}});
    QCOMPARE(fixture.card().value("state").toString(), QStringLiteral("success"));
    QCOMPARE(rowNames(fixture.card()), QStringList{"ID"}); // by the output schemas
    QCOMPARE(fixture.card().value("rows").toList().first().toMap().value("editor").toString(), QStringLiteral("text"));

    fixture.core.setActionResults({{fixture.intent.clientID, ActionResult{ActionResult::Failure{"No such mailbox"}}}});
    QCOMPARE(fixture.card().value("state").toString(), QStringLiteral("failure"));
    QCOMPARE(fixture.card().value("failureText").toString(), QStringLiteral("No such mailbox"));
}

// Results are kept per client id, so clearing one card's result must leave the entry of the other
// intent, here still loading, as it is.
void ThreadControllerTest::backRemovesOnlyThatResult()
{
    ToolsFixture fixture;
    const QUuid other = QUuid::createUuid();
    fixture.core.setActionResults({{fixture.intent.clientID, ActionResult{ActionResult::Failure{"x"}}},
                                   {other, ActionResult{ActionResult::Loading{}}}});
    fixture.controller.clearResult(fixture.clientId);
    QCOMPARE(fixture.core.actionResults().keys(), QList<QUuid>{other});
    QCOMPARE(fixture.card().value("state").toString(), QStringLiteral("none"));
    QSignalSpy changed(&fixture.core, &FakeCore::actionResultsChanged);
    // The result is already gone, so the second call finds nothing to remove and must not announce
    // a change, which would make the views rebuild their cards for nothing.
    fixture.controller.clearResult(fixture.clientId);
    QCOMPARE(changed.size(), 0);
}

void ThreadControllerTest::cardWithoutSpecificationsUsesTheActionKey()
{
    ToolsFixture fixture;
    fixture.core.setIntegrationSpecs({});
    QVariantMap card = fixture.card();
    QCOMPARE(card.value("title").toString(), QStringLiteral("send"));
    QVERIFY(!card.value("hasLogo").toBool());
    // What is required is known from the specification alone. Without it the empty "to" no longer
    // blocks Run, although the same arguments did so in the fixture's usual state.
    QVERIFY(!card.value("runDisabled").toBool());
    // With no schemas to order or label them, the rows come from the arguments: the bare keys in
    // alphabetical order.
    QCOMPARE(rowNames(card), (QStringList{"subject", "to"}));
    for (const QVariant &row : card.value("rows").toList())
        QCOMPARE(row.toMap().value("editor").toString(), QStringLiteral("text"));

    // The integration is known here but not its action. The logo flag depends on the integration
    // alone, even though this one sets no logo address, while the title still falls back to the
    // action key.
    IntegrationSpec withoutAction;
    fixture.core.setIntegrationSpecs({{"mail", withoutAction}});
    card = fixture.card();
    QVERIFY(card.value("hasLogo").toBool());
    QCOMPARE(card.value("title").toString(), QStringLiteral("send"));
}

void ThreadControllerTest::inputSubmitsOrBreaksTheLine()
{
    FakeCore core;
    core.setInputValue(QStringLiteral("Hello"));
    InputBarController bar;
    bar.setCore(&core);

    bar.submitInput();
    QCOMPARE(core.submissions, QList<bool>{false});
    QCOMPARE(core.inputValue(), QStringLiteral("Hello")); // the core empties it when it sends

    core.setInputValue(QString());
    // An empty input is passed on as well, so the bar itself must not filter it out; the second
    // entry in submissions shows that it arrived.
    bar.submitInput(); // nothing to send still reaches the core, which sends the thread again
    QCOMPARE(core.submissions.size(), 2);
}

// The standard text goes in only when the input is truly empty. Two blanks and a line break are
// sent as they are, so the check must not trim the input first.
void ThreadControllerTest::suggestToolsFillsAnEmptyInput_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("sent");
    QTest::newRow("empty") << "" << "Suggest tools";
    QTest::newRow("text stays") << "book a room" << "book a room";
    QTest::newRow("blanks count as text") << "  \n" << "  \n";
}

void ThreadControllerTest::suggestToolsFillsAnEmptyInput()
{
    QFETCH(QString, input);
    FakeCore core;
    core.setMessages({textMessage(MessageRole::User, "a")});
    core.setInputValue(input);
    InputBarController bar;
    bar.setCore(&core);
    bar.suggestTools();
    QTEST(core.inputValue(), "sent");
    // The true is what separates this submission from a plain one, whatever text was sent with it.
    QCOMPARE(core.submissions, QList<bool>{true});
}

void ThreadControllerTest::removesTheScreenshotAtItsPosition()
{
    FakeCore core;
    const QList<QUrl> urls = {QUrl::fromLocalFile("/a.png"), QUrl::fromLocalFile("/b.png"), QUrl::fromLocalFile("/c.png")};
    core.setScreenshotUrls(urls);
    core.setMessages({textMessage(MessageRole::User, "a")});
    InputBarController bar;
    bar.setCore(&core);
    bar.removeScreenshot(1);
    QCOMPARE(core.screenshotUrls(), (QList<QUrl>{urls[0], urls[2]}));
    // Position 5 is past the end of the two that are left. The call has to be ignored, as a view
    // may still ask for a position that has just gone.
    bar.removeScreenshot(5);
    QCOMPARE(core.screenshotUrls().size(), 2);

    core.setInputValue(QStringLiteral("kept"));
    // Clearing the thread removes the messages only. The draft and its two attached screenshots
    // belong to the next message and stay.
    bar.clearThread();
    QVERIFY(core.messages().isEmpty());
    QCOMPARE(core.inputValue(), QStringLiteral("kept"));
    QCOMPARE(core.screenshotUrls().size(), 2);
}

// The test class is defined in this source file, so its generated meta-object code has to be
// included here, after the class; without it the test would not link.
QTEST_MAIN(ThreadControllerTest)
#include "tst_threadcontroller.moc"
