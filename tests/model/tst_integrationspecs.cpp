/*
 * Checks that a catalogue of integrations and their actions decodes from JSON, reports errors with
 * the exact path, and is stable when written and read again. Most tests build their input by
 * splicing text into one valid catalogue, so a row shows only what differs. Rows that need a
 * member to be absent spell out a whole document, because splicing can only add members or replace
 * the input schema.
 */
#include "model/DecodingError.h"
#include "model/IntegrationSpecsResponse.h"
#include "model/JsonWriter.h"

#include "support/JsonText.h"

#include <QTest>

namespace {

// A catalogue with one integration and one action; each test row replaces one piece of it.
QByteArray catalogue(const QByteArray &integrationMembers = {}, const QByteArray &actionMembers = {},
                     const QByteArray &input = jsonText("{'key':'to','displayType':'string','name':'To'}"))
{
    // Extra members go in after existing ones, so a non-empty actionMembers or integrationMembers
    // must start with a comma.
    const QByteArray action = "{\"name\":\"Send\",\"credentialTypes\":[],\"inputSchemas\":[" + input + "]" + actionMembers + "}";
    // The logoUrl isn't a valid address and 'ignored' is an unknown nested member; both must be
    // accepted by every test that expects this catalogue to decode.
    return "{\"integrationSpecs\":{\"mail\":{\"name\":\"Mail\",\"version\":\"1\",\"platformVersion\":\"2\",\"logoUrl\":\"not an address\","
           "\"websiteUrl\":\"https://mail.example\",\"credentialTypes\":[\"oauth\"],\"ignored\":{\"deep\":[1]},\"actions\":{\"send\":"
        + action + "}" + integrationMembers + "}}}";
}

// Unlike the extra members of catalogue(), these take no leading comma, since one is already
// written before them.
QByteArray input(const QByteArray &members)
{
    return "{\"key\":\"to\",\"name\":\"To\"," + members + "}";
}

} // namespace

class IntegrationSpecsTest : public QObject
{
    Q_OBJECT

private slots:
    void decodesTheCatalogue()
    {
        const IntegrationSpecsResponse response = IntegrationSpecsResponse::fromJson(catalogue(
            {}, jsonText(",'description':null,'outputSchemas':[{'key':'id','displayType':'integer','name':'Id','required':true},{'key':'at','displayType':'datetime','name':'At'}]")));
        QCOMPARE(response.integrationSpecs.size(), size_t(1));
        const IntegrationSpec &mail = response.integrationSpecs.at(QStringLiteral("mail"));
        QCOMPARE(mail.logoUrl, QStringLiteral("not an address"));
        QCOMPARE(mail.credentialTypes, QStringList{QStringLiteral("oauth")});
        const ActionSpec &send = mail.actions.at(QStringLiteral("send"));
        QCOMPARE(send.name, QStringLiteral("Send"));
        // A null description reads as no value instead of failing, unlike null for a mandatory
        // member such as version.
        QCOMPARE(send.description, std::nullopt);
        QCOMPARE(send.inputSchemas.size(), 1);
        // The default input has no 'required' member, and that stays distinct from an explicit
        // false.
        QCOMPARE(send.inputSchemas[0].required, std::nullopt);
        QVERIFY(send.outputSchemas.has_value());
        QCOMPARE(send.outputSchemas->at(0).key, QStringLiteral("id"));
        QCOMPARE(send.outputSchemas->at(0).displayType, BaseDataType::Integer);
        QCOMPARE(send.outputSchemas->at(0).required, true);
        QCOMPARE(send.outputSchemas->at(1).key, QStringLiteral("at"));
    }

    void emptyCatalogueAndEmptyInputs()
    {
        QVERIFY(IntegrationSpecsResponse::fromJson(jsonText("{'integrationSpecs':{}}")).integrationSpecs.empty());
        // The smallest accepted integration and action: empty addresses and empty lists are fine,
        // but the members themselves have to be there.
        const auto response = IntegrationSpecsResponse::fromJson(jsonText("{'integrationSpecs':{'x':{'name':'X','version':'1',"
"            'platformVersion':'1','logoUrl':'','websiteUrl':'','credentialTypes':[],'actions':{'a':{'name':'A',"
"            'credentialTypes':[],'inputSchemas':[]}}}}}"));
        const ActionSpec &action = response.integrationSpecs.at(QStringLiteral("x")).actions.at(QStringLiteral("a"));
        QVERIFY(action.inputSchemas.isEmpty());
        // A missing outputSchemas stays unset rather than becoming an empty list, whereas
        // inputSchemas is mandatory and may be empty.
        QCOMPARE(action.outputSchemas, std::nullopt);
    }

    void everyRawTextDecodes()
    {
        // Casting the index relies on the enum's values running from 0 to 11 without gaps. A type
        // added after those is covered only once this bound is raised.
        for (int index = 0; index < 12; ++index) {
            const auto type = BaseDataType(index);
            // The raw text is pasted between quotes without escaping, so it must contain no quote
            // or backslash.
            const QByteArray json = catalogue({}, {}, input("\"displayType\":\"" + toRaw(type).toUtf8() + "\""));
            const auto response = IntegrationSpecsResponse::fromJson(json);
            QCOMPARE(response.integrationSpecs.at(QStringLiteral("mail")).actions.at(QStringLiteral("send")).inputSchemas[0].displayType,
                     type);
            QCOMPARE(baseDataTypeFromRaw(toRaw(type)), type);
        }
        // The loop would still pass if both directions shared a wrong spelling, so two spellings
        // are pinned as literals.
        QCOMPARE(toRaw(BaseDataType::Longtext), QStringLiteral("longtext"));
        QCOMPARE(toRaw(BaseDataType::Datetime), QStringLiteral("datetime"));
    }

    void badMembersFailTheWholeCatalogue_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<DecodingError::Kind>("kind");
        // The path is held as one dotted string, which stays unambiguous because no key in these
        // rows contains a dot.
        QTest::addColumn<QString>("path");
        const QString inputPath = QStringLiteral("integrationSpecs.mail.actions.send.inputSchemas.Index 0.");
        // Matching the raw text is case sensitive: "String" is rejected although "string" is
        // valid.
        QTest::newRow("capitalised displayType") << catalogue({}, {}, input("\"displayType\":\"String\""))
                                                 << DecodingError::Kind::DataCorrupted << inputPath + "displayType";
        QTest::newRow("unknown displayType") << catalogue({}, {}, input("\"displayType\":\"color\""))
                                             << DecodingError::Kind::DataCorrupted << inputPath + "displayType";
        // A value of the wrong JSON type is TypeMismatch; DataCorrupted is for text that names no
        // known type.
        QTest::newRow("displayType a number") << catalogue({}, {}, input("\"displayType\":3"))
                                              << DecodingError::Kind::TypeMismatch << inputPath + "displayType";
        QTest::newRow("required as a string") << catalogue({}, {}, input("\"displayType\":\"url\",\"required\":\"true\""))
                                              << DecodingError::Kind::TypeMismatch << inputPath + "required";
        // The catalogue already has a version of "1", so this adds a second one. The row relies on
        // the later duplicate winning, as does the credentialTypes row below.
        QTest::newRow("version null") << catalogue(",\"version\":null") << DecodingError::Kind::ValueNotFound
                                      << QStringLiteral("integrationSpecs.mail.version");
        QTest::newRow("no websiteUrl") << jsonText("{'integrationSpecs':{'m':{'name':'M','version':'1','platformVersion':'1',"
"            'logoUrl':'','credentialTypes':[],'actions':{}}}}")
                                       << DecodingError::Kind::KeyNotFound << QStringLiteral("integrationSpecs.m.websiteUrl");
        QTest::newRow("no inputSchemas") << jsonText("{'integrationSpecs':{'m':{'name':'M','version':'1','platformVersion':'1',"
"            'logoUrl':'','websiteUrl':'','credentialTypes':[],'actions':{'a':{'name':'A','credentialTypes':[]}}}}}")
                                         << DecodingError::Kind::KeyNotFound << QStringLiteral("integrationSpecs.m.actions.a.inputSchemas");
        QTest::newRow("integration an array") << jsonText("{'integrationSpecs':{'m':[]}}") << DecodingError::Kind::TypeMismatch
                                              << QStringLiteral("integrationSpecs.m");
        // The first element is valid, so the path must point at Index 1, the element that failed.
        QTest::newRow("credential type a number") << catalogue(",\"credentialTypes\":[\"a\",1]") << DecodingError::Kind::TypeMismatch
                                                  << QStringLiteral("integrationSpecs.mail.credentialTypes.Index 1");
        // Errors at the root have an empty path, as no key or index has been entered yet.
        QTest::newRow("top level null") << QByteArray("null") << DecodingError::Kind::ValueNotFound << QString();
        QTest::newRow("top level array") << QByteArray("[]") << DecodingError::Kind::TypeMismatch << QString();
        // Cutting three characters removes the braces that close the integration, integrationSpecs
        // and the document, leaving malformed JSON.
        QTest::newRow("truncated") << catalogue().chopped(3) << DecodingError::Kind::DataCorrupted << QString();
    }

    void badMembersFailTheWholeCatalogue()
    {
        QFETCH(QByteArray, json);
        QFETCH(DecodingError::Kind, kind);
        QFETCH(QString, path);
        try {
            IntegrationSpecsResponse::fromJson(json);
            QFAIL("decoding succeeded");
        } catch (const DecodingError &error) {
            QCOMPARE(error.kind(), kind);
            // Joining turns the list integrationSpecs, m, websiteUrl into
            // "integrationSpecs.m.websiteUrl"; an empty list gives the empty string that the root
            // rows expect.
            QCOMPARE(error.codingPath().join(u'.'), path);
        }
    }

    void writesWhatItReads()
    {
        const QByteArray json = catalogue({}, jsonText(",'description':'d','outputSchemas':[{'key':'id','displayType':'integer','name':'Id','required':false}]"));
        const auto response = IntegrationSpecsResponse::fromJson(json);
        JsonWriter writer;
        response.encode(writer);
        const QByteArray written = writer.take();
        // An unset 'required' is left out when written, not turned into null or false, while the
        // next check shows that an explicit false is kept.
        QVERIFY(written.contains("\"inputSchemas\":[{\"key\":\"to\",\"displayType\":\"string\",\"name\":\"To\"}]"));
        QVERIFY(written.contains("\"outputSchemas\":[{\"key\":\"id\",\"displayType\":\"integer\",\"name\":\"Id\",\"required\":false}]"));
        JsonWriter again;
        IntegrationSpecsResponse::fromJson(written).encode(again);
        // The second writing is compared with the first, not with the input, because the input
        // carries the unknown member 'ignored'. Equal bytes show that nothing written is lost or
        // reordered on rereading.
        QCOMPARE(again.data(), written);
    }
};

QTEST_GUILESS_MAIN(IntegrationSpecsTest)
#include "tst_integrationspecs.moc"
