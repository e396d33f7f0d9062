/*
 * Checks the JSON a Message is written as, and the equality and hashing of messages and their
 * content parts. The helpers build parts and intents, and written() gives the exact bytes, so
 * member order and omitted members count as well. Several tests show that messages can differ and
 * still be written alike, since the JSON leaves some fields out.
 */
#include "diagnostics/TextError.h"
#include "model/JsonWriter.h"
#include "model/Message.h"

#include "support/JsonText.h"

#include <QTest>

namespace {

// An exception from encode() passes through, and the partly filled writer is discarded with it.
QByteArray written(const Message &message)
{
    JsonWriter writer;
    message.encode(writer);
    return writer.take();
}

MessageContentPart textPart(const QString &text)
{
    return {MessageContentPart::Text{text}};
}

MessageContentPart imagePart(const char *remote, std::optional<QUrl> local = std::nullopt)
{
    return {MessageContentPart::Image{QUrl(QString::fromLatin1(remote)), std::move(local)}};
}

// Two calls give unequal intents, because each gets its own clientID. Copy one result where equal
// intents are needed.
ActionIntent intent()
{
    ActionIntent intent;
    intent.actionKey = QStringLiteral("send");
    intent.integrationKey = QStringLiteral("mail");
    return intent;
}

} // namespace

class MessagesTest : public QObject
{
    Q_OBJECT

private slots:
    // The ids can be random because the id is not part of the JSON.
    void writesItsJsonForm_data()
    {
        QTest::addColumn<Message>("message");
        QTest::addColumn<QByteArray>("json");

        // Neither the local file of the uploaded image nor isSuggestTools shows up in the JSON.
        QTest::newRow("text and uploaded image")
            << Message{QUuid::createUuid(), MessageRole::User,
                       QList{textPart(QStringLiteral("What is this?")), imagePart("https://cdn.example/a/b.png?x=1", QUrl("file:///tmp/b.png"))},
                       std::nullopt, false}
            << jsonText("{'role':'user','content':[{'type':'text','text':'What is this?'},{'type':'image_url','image_url':{'url':'https://cdn.example/a/b.png?x=1'}}]}");
        // Absent content is still written, as an empty array, while absent intents leave their
        // member out.
        QTest::newRow("absent content") << Message{QUuid::createUuid(), MessageRole::Assistant, std::nullopt, std::nullopt, std::nullopt}
                                        << jsonText("{'role':'assistant','content':[]}");
        QTest::newRow("empty content, empty intents")
            << Message{QUuid::createUuid(), MessageRole::System, QList<MessageContentPart>(), QList<ActionIntent>(), true}
            << jsonText("{'role':'system','content':[]}");
        // The clientID is not written, and the untouched arguments and dynamicOptions appear as
        // empty objects.
        QTest::newRow("one intent")
            << Message{QUuid::createUuid(), MessageRole::Assistant, std::nullopt, QList{intent()}, std::nullopt}
            << jsonText("{'role':'assistant','content':[],'actionIntents':[{'actionKey':'send','integrationKey':'mail','arguments':{},'dynamicOptions':{}}]}");
    }

    void writesItsJsonForm()
    {
        QFETCH(Message, message);
        QFETCH(QByteArray, json);
        QCOMPARE(written(message), json);
    }

    void localImageCannotBeWritten()
    {
        // The text part in front could be written, so this shows that one local image makes the
        // whole message fail.
        const Message message{QUuid::createUuid(), MessageRole::User,
                              QList{textPart(QStringLiteral("hi")), MessageContentPart{MessageContentPart::LocalImage{QUrl("file:///tmp/a.png")}}},
                              std::nullopt, std::nullopt};
        try {
            written(message);
            QFAIL("writing succeeded");
        } catch (const TextError &error) {
            QCOMPARE(error.description(), QStringLiteral("can't encode local image to JSON; upload first"));
        }
    }

    void equalityCoversEveryField()
    {
        const Message base{QUuid::createUuid(), MessageRole::User, std::nullopt, std::nullopt, std::nullopt};
        QVERIFY(base == base);
        QCOMPARE(qHash(base, 1), qHash(Message(base), 1));

        Message otherId = base;
        otherId.id = QUuid::createUuid();
        QVERIFY(!(otherId == base));

        Message suggestFalse = base;
        // False is not the same as unset, even though neither is written.
        suggestFalse.isSuggestTools = false;
        QVERIFY(!(suggestFalse == base));

        Message emptyContent = base;
        emptyContent.content = QList<MessageContentPart>();
        QVERIFY(!(emptyContent == base));
        // Absent and empty content are unequal but give the same JSON, so the difference would not
        // survive writing.
        QCOMPARE(written(emptyContent), written(base));

        Message withIntent = base;
        withIntent.actionIntents = QList{intent()};
        Message withOtherIntent = base;
        withOtherIntent.actionIntents = QList{intent()};
        QVERIFY(!(withIntent == withOtherIntent)); // fresh clientIDs
    }

    void contentPartsCompareByValue()
    {
        QVERIFY(imagePart("https://a/x") == imagePart("https://a/x"));
        // The local file takes part in equality although it is not written.
        QVERIFY(!(imagePart("https://a/x") == imagePart("https://a/x", QUrl("file:///x"))));
        QVERIFY(textPart(QStringLiteral("caf\u00e9")) == textPart(QStringLiteral("cafe\u0301")));
        // Canonically equivalent texts compare equal, so their hashes have to match despite
        // different code points.
        QCOMPARE(qHash(textPart(QStringLiteral("caf\u00e9"))), qHash(textPart(QStringLiteral("cafe\u0301"))));
        QVERIFY(!(textPart(QStringLiteral("a")) == imagePart("a")));
    }

    void rolesHaveRawTexts()
    {
        QCOMPARE(toRaw(MessageRole::Assistant), QStringLiteral("assistant"));
        QCOMPARE(messageRoleFromRaw(u"system"), MessageRole::System);
        // Raw texts are matched by case, and an unknown one gives nullopt instead of an exception.
        QCOMPARE(messageRoleFromRaw(u"User"), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(MessagesTest)
#include "tst_messages.moc"
