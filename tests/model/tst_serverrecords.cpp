/*
 * Checks the records exchanged with the server: thread requests are written with toJson(),
 * responses are read with fromJson(), and the read records are written again with encode().
 * Written JSON is compared byte for byte, so the order of members matters. Reading either gives a
 * complete record or throws a DecodingError, whose kind tells a missing member, a null, a wrong
 * type and unusable data apart.
 */
#include "model/CaptureResponse.h"
#include "model/DecodingError.h"
#include "model/JsonWriter.h"
#include "model/PostRawUploadResponse.h"
#include "model/PostThreadRequest.h"
#include "model/PostThreadWithToolsResponse.h"

#include "support/JsonText.h"

#include <QTest>

#include <functional>

using Decode = std::function<void(const QByteArray &)>;
// Makes a function usable as a table column, so that one test can cover several record types.
Q_DECLARE_METATYPE(Decode)

class ServerRecordsTest : public QObject
{
    Q_OBJECT

private slots:
    void writesThreadRequests_data()
    {
        QTest::addColumn<PostThreadRequest>("request");
        QTest::addColumn<QByteArray>("json");
        const Message hello{QUuid::createUuid(), MessageRole::User, QList{MessageContentPart{MessageContentPart::Text{QStringLiteral("hi")}}},
                            std::nullopt, std::nullopt};
        QTest::newRow("no activity") << PostThreadRequest{{hello}, std::nullopt}
                                     << jsonText("{'messages':[{'role':'user','content':[{'type':'text','text':'hi'}]}]}");
        // An empty thread still writes its messages array, but absent metadata leaves no member
        // behind.
        QTest::newRow("empty thread") << PostThreadRequest{} << jsonText("{'messages':[]}");
        QTest::newRow("activity without address")
            << PostThreadRequest{{}, PostThreadActivityMetadata{QStringLiteral("Notes"), QStringLiteral("org.example.Notes"), std::nullopt,
                                                                QStringLiteral("2026-12-21T20:00:00"), QStringLiteral("Europe/Berlin")}}
            << jsonText("{'messages':[],'metadata':{'title':'Notes','bundleIdentifier':'org.example.Notes','localDateTime':'2026-12-21T20:00:00','timezone':'Europe/Berlin'}}");
        // Empty strings are written and absent optionals are left out. The address, when there is
        // one, follows bundleIdentifier.
        QTest::newRow("activity with address")
            << PostThreadRequest{{}, PostThreadActivityMetadata{QString(), QString(), QStringLiteral("https://a.example/"), std::nullopt,
                                                                std::nullopt}}
            << jsonText("{'messages':[],'metadata':{'title':'','bundleIdentifier':'','url':'https://a.example/'}}");
    }

    void writesThreadRequests()
    {
        QFETCH(PostThreadRequest, request);
        QFETCH(QByteArray, json);
        QCOMPARE(request.toJson(), json);
    }

    void readsResponses()
    {
        // The unknown member x is ignored.
        QCOMPARE(PostRawUploadResponse::fromJson(jsonText("{'url':'https://cdn.example/u/1.png','x':1}")).url,
                 QUrl(QStringLiteral("https://cdn.example/u/1.png")));
        // A repeated member counts once, with its last value: the first is not read at all.
        QCOMPARE(PostRawUploadResponse::fromJson(jsonText("{'url':5,'url':'https://a.example/'}")).url, QUrl(QStringLiteral("https://a.example/")));
        QCOMPARE(PostRawUploadResponse::fromJson("{\"\\u0075rl\":\"https://b.example/\"}").url, QUrl(QStringLiteral("https://b.example/")));

        const auto capture = CaptureResponse::fromJson(jsonText("{'id':'c1','url':'https://app.example/c/1','upload':{'url':'https://up.example/1'}}"));
        QCOMPARE(capture.id, QStringLiteral("c1"));
        // The id of the upload may be missing, unlike the id of the capture itself, whose absence
        // is an error in the table below.
        QCOMPARE(capture.upload.id, std::nullopt);
        QCOMPARE(capture.upload.url, QUrl(QStringLiteral("https://up.example/1")));

        // A null content and a missing actionIntents both read as nullopt.
        const auto plain = PostThreadWithToolsResponse::fromJson(jsonText("{'responseWithToolCalls':{'message':{'content':null}}}"));
        QCOMPARE(plain.responseWithToolCalls.actionIntents, std::nullopt);
        QCOMPARE(plain.responseWithToolCalls.message.content, std::nullopt);

        const auto tools = PostThreadWithToolsResponse::fromJson(jsonText("{'responseWithToolCalls':{'actionIntents':[],'message':{'content':'ok'}}}"));
        // An empty list stays distinct from an absent one, so callers must not treat has_value()
        // as meaning that there are intents.
        QVERIFY(tools.responseWithToolCalls.actionIntents.has_value());
        QVERIFY(tools.responseWithToolCalls.actionIntents->isEmpty());
        QCOMPARE(tools.responseWithToolCalls.message.content, QStringLiteral("ok"));

        // Here the intents are null and the message has no content member at all; both are
        // accepted as absent.
        const auto nullIntents = PostThreadWithToolsResponse::fromJson(jsonText("{'responseWithToolCalls':{'actionIntents':null,'message':{}}}"));
        QCOMPARE(nullIntents.responseWithToolCalls.actionIntents, std::nullopt);
    }

    void badResponsesFailWhole_data()
    {
        QTest::addColumn<Decode>("decode");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<DecodingError::Kind>("kind");
        // The lambdas drop the decoded record, which gives the three fromJson functions, with
        // their different results, one common type.
        const Decode rawUpload = [](const QByteArray &json) { PostRawUploadResponse::fromJson(json); };
        const Decode capture = [](const QByteArray &json) { CaptureResponse::fromJson(json); };
        const Decode tools = [](const QByteArray &json) { PostThreadWithToolsResponse::fromJson(json); };
        using Kind = DecodingError::Kind;

        // A string that is no valid URL has the right type, so it counts as corrupted data and not
        // as a type mismatch. The empty string is treated the same way.
        QTest::newRow("upload url not a URL") << rawUpload << jsonText("{'url':'http://a b'}") << Kind::DataCorrupted;
        QTest::newRow("upload url empty") << rawUpload << jsonText("{'url':''}") << Kind::DataCorrupted;
        QTest::newRow("upload url a number") << rawUpload << jsonText("{'url':5}") << Kind::TypeMismatch;
        QTest::newRow("upload top-level string") << rawUpload << jsonText("'https://a'") << Kind::TypeMismatch;
        // The byte C3 opens a two-byte UTF-8 sequence, but the closing quote follows instead of
        // its second byte.
        QTest::newRow("upload invalid UTF-8") << rawUpload << jsonText("{'url':'https://a/") + char(0xC3) + jsonText("'}") << Kind::DataCorrupted;
        // A plain number here is a type mismatch, as with 5 above. This one does not fit a double,
        // so the text itself is rejected first.
        QTest::newRow("upload huge number") << rawUpload << jsonText("{'url':1e999}") << Kind::DataCorrupted;
        // The nesting sits in a member the record does not use, which shows that skipped members
        // are held to the depth limit as well.
        QTest::newRow("upload deep nesting") << rawUpload << "{\"url\":\"https://a\",\"x\":" + QByteArray(3000, '[') + QByteArray(3000, ']') + "}"
                                             << Kind::DataCorrupted;
        QTest::newRow("capture without id") << capture << jsonText("{'url':'https://a','upload':{'url':'https://b'}}") << Kind::KeyNotFound;
        QTest::newRow("capture url not a URL") << capture << jsonText("{'id':'1','url':'::','upload':{'url':'https://b'}}")
                                               << Kind::DataCorrupted;
        // A required member that is present but null is ValueNotFound; one that is missing
        // altogether is KeyNotFound.
        QTest::newRow("capture upload null") << capture << jsonText("{'id':'1','url':'https://a','upload':null}") << Kind::ValueNotFound;
        // Being optional does not loosen the type: an id that is present must be a string.
        QTest::newRow("capture upload id a number") << capture << jsonText("{'id':'1','url':'https://a','upload':{'id':2,'url':'https://b'}}")
                                                    << Kind::TypeMismatch;
        QTest::newRow("tools without message") << tools << jsonText("{'responseWithToolCalls':{'actionIntents':[]}}") << Kind::KeyNotFound;
        QTest::newRow("tools content a number") << tools << jsonText("{'responseWithToolCalls':{'message':{'content':1}}}")
                                                << Kind::TypeMismatch;
        // An intent with nothing but an actionKey is incomplete, and one such entry fails the
        // whole response instead of being dropped from the list.
        QTest::newRow("tools bad intent") << tools
                                          << jsonText("{'responseWithToolCalls':{'message':{},'actionIntents':[{'actionKey':'a'}]}}")
                                          << Kind::KeyNotFound;
        QTest::newRow("tools truncated") << tools << jsonText("{'responseWithToolCalls':{'mess") << Kind::DataCorrupted;
    }

    void badResponsesFailWhole()
    {
        QFETCH(Decode, decode);
        QFETCH(QByteArray, json);
        QFETCH(DecodingError::Kind, kind);
        try {
            decode(json);
            // Reached only if decode() returned normally, which would mean that a bad response was
            // accepted.
            QFAIL("decoding succeeded");
        } catch (const DecodingError &error) {
            QCOMPARE(error.kind(), kind);
        }
    }

    void writersOfTheReadRecords()
    {
        JsonWriter writer;
        CaptureResponse::fromJson(jsonText("{'id':'c','url':'https://a/c','upload':{'id':'u','url':'https://b/u'}}")).encode(writer);
        // Members are written in the record's own order, upload first, not in the order they were
        // received.
        QCOMPARE(writer.data(), jsonText("{'upload':{'id':'u','url':'https://b/u'},'id':'c','url':'https://a/c'}"));
        JsonWriter upload;
        PostRawUploadResponse{QUrl(QStringLiteral("https://x/y"))}.encode(upload);
        QCOMPARE(upload.data(), jsonText("{'url':'https://x/y'}"));
        JsonWriter asReceived;
        PostRawUploadResponse::fromJson(jsonText("{'url':'https://X/%7e'}")).encode(asReceived);
        // The address comes back exactly as received. QUrl by itself would turn the host X into
        // lower case, so comparing QUrl objects would not notice a change here.
        QCOMPARE(asReceived.data(), jsonText("{'url':'https://X/%7e'}"));
    }
};

QTEST_GUILESS_MAIN(ServerRecordsTest)
#include "tst_serverrecords.moc"
