/*
 * Checks how an ActionIntent is decoded from JSON, written back, and tested against an ActionSpec
 * for missing required arguments. Decoding goes through one helper that yields a new clientID per
 * call, so tests that need two equal intents copy the ID across first. Failures and required
 * arguments are table driven: a _data slot fills the rows, and the slot with the same base name
 * runs once per row.
 */
#include "model/ActionIntent.h"
#include "model/ActionSpec.h"
#include "model/DecodingError.h"
#include "model/JsonDecoder.h"
#include "model/JsonWriter.h"

#include "support/JsonText.h"

#include <QTest>

#include <limits>

namespace {

// Lets a DecodingError pass to the caller, which the failure rows rely on.
ActionIntent decodedIntent(const QByteArray &json)
{
    return JsonDecoder::decodeDocument(json, &ActionIntent::decode);
}

// Holds a string, an integer and a fraction as arguments, and two options under one key. The
// member 'extra' is there to show that an unknown member doesn't stop decoding.
const QByteArray sampleIntent = jsonText("{'actionKey':'send','integrationKey':'mail','extra':1,"
"    'arguments':{'to':'a@b.c','count':2,'ratio':0.5},"
"    'dynamicOptions':{'to':[{'value':'a@b.c','label':'Alice'},{'value':'d@e.f','label':'Dan'}]}}");

// Builds one input per flag, keyed by position: {true, false} gives a required k0 and an optional
// k1. Rows must use these keys in their arguments.
ActionSpec specWithInputs(const QList<std::optional<bool>> &requiredFlags)
{
    ActionSpec spec;
    for (qsizetype index = 0; index < requiredFlags.size(); ++index)
        spec.inputSchemas.append({QStringLiteral("k%1").arg(index), BaseDataType::String, QStringLiteral("n"), std::nullopt,
                                  requiredFlags[index]});
    return spec;
}

} // namespace

class ActionIntentTest : public QObject
{
    Q_OBJECT

private slots:
    void decodesWithAFreshClientID()
    {
        const ActionIntent first = decodedIntent(sampleIntent);
        const ActionIntent second = decodedIntent(sampleIntent);
        QCOMPARE(first.actionKey, QStringLiteral("send"));
        QCOMPARE(first.integrationKey, QStringLiteral("mail"));
        // The number 2 has to arrive as an integer value, not as a double.
        QCOMPARE(first.arguments.at(QStringLiteral("count")), JSONValue::fromInteger(2));
        QCOMPARE(first.dynamicOptions.at(QStringLiteral("to")).size(), 2);
        // The outer parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(first.dynamicOptions.at(QStringLiteral("to"))[1], (DynamicOption{QStringLiteral("d@e.f"), QStringLiteral("Dan")}));
        QVERIFY(first.clientID != second.clientID);
        // Both intents come from the same bytes, so only clientID can make them unequal.
        QVERIFY(!(first == second));
        ActionIntent sameID = second;
        sameID.clientID = first.clientID;
        QVERIFY(sameID == first);
        // Equal intents must hash alike, or lookups in a QHash or QSet would miss them.
        QCOMPARE(qHash(sameID), qHash(first));
    }

    void roundTripKeepsTheCodedFields()
    {
        const ActionIntent original = decodedIntent(sampleIntent);
        JsonWriter writer;
        original.encode(writer);
        // The expected text pins three things: 'extra' is gone, no clientID is written, and
        // arguments come out in key order (count, ratio, to) although the sample lists 'to' first.
        QCOMPARE(writer.data(), jsonText("{'actionKey':'send','integrationKey':'mail','arguments':{'count':2,'ratio':0.5,'to':'a@b.c'},'dynamicOptions':{'to':[{'value':'a@b.c','label':'Alice'},{'value':'d@e.f','label':'Dan'}]}}"));
        ActionIntent reread = decodedIntent(writer.data());
        QVERIFY(reread.clientID != original.clientID);
        // Decoding gave the reread intent its own ID, so without this copy the comparison below
        // would fail even when every coded field survived.
        reread.clientID = original.clientID;
        QVERIFY(reread == original);
    }

    void emptyDynamicOptionsReadAndWriteAsAnEmptyObject()
    {
        const ActionIntent intent = decodedIntent(jsonText("{'actionKey':'a','integrationKey':'i','arguments':{},'dynamicOptions':{}}"));
        QVERIFY(intent.dynamicOptions.empty());
        JsonWriter writer;
        intent.encode(writer);
        // An empty map is written as {} rather than left out, since decoding requires the member.
        // The second brace closes the intent, so this also pins dynamicOptions as the last member.
        QVERIFY(writer.data().endsWith("\"dynamicOptions\":{}}"));
    }

    void missingMembersFailTheWholeIntent_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<DecodingError::Kind>("kind");
        QTest::addColumn<QStringList>("path");
        QTest::newRow("no dynamicOptions") << jsonText("{'actionKey':'a','integrationKey':'i','arguments':{}}")
                                           << DecodingError::Kind::KeyNotFound << QStringList{"dynamicOptions"};
        // An explicit null is reported as ValueNotFound, while the absent key in the row above is
        // KeyNotFound.
        QTest::newRow("null dynamicOptions") << jsonText("{'actionKey':'a','integrationKey':'i','arguments':{},'dynamicOptions':null}")
                                             << DecodingError::Kind::ValueNotFound << QStringList{"dynamicOptions"};
        QTest::newRow("arguments not an object")
            << jsonText("{'actionKey':'a','integrationKey':'i','arguments':[],'dynamicOptions':{}}")
            << DecodingError::Kind::TypeMismatch << QStringList{"arguments"};
        // One bad option deep inside fails the whole intent. The path names each level, with array
        // positions written as "Index 0".
        QTest::newRow("option without label")
            << jsonText("{'actionKey':'a','integrationKey':'i','arguments':{},'dynamicOptions':{'x':[{'value':'v'}]}}")
            << DecodingError::Kind::KeyNotFound << QStringList{"dynamicOptions", "x", "Index 0", "label"};
        QTest::newRow("actionKey a number") << jsonText("{'actionKey':1,'integrationKey':'i','arguments':{},'dynamicOptions':{}}")
                                            << DecodingError::Kind::TypeMismatch << QStringList{"actionKey"};
    }

    void missingMembersFailTheWholeIntent()
    {
        QFETCH(QByteArray, json);
        QFETCH(DecodingError::Kind, kind);
        QFETCH(QStringList, path);
        try {
            decodedIntent(json);
            // QFAIL records the failure and leaves the slot, so decoding that wrongly succeeds
            // can't pass unnoticed.
            QFAIL("decoding succeeded");
        } catch (const DecodingError &error) {
            QCOMPARE(error.kind(), kind);
            QCOMPARE(error.codingPath(), path);
        }
    }

    void requiredArguments_data()
    {
        QTest::addColumn<QList<std::optional<bool>>>("required");
        QTest::addColumn<JSONValue::Object>("arguments");
        QTest::addColumn<bool>("passes");
        const QString k0 = QStringLiteral("k0");
        using Flags = QList<std::optional<bool>>;
        QTest::newRow("no inputs, no arguments") << Flags{} << JSONValue::Object{} << true;
        // An absent flag and an explicit false both mean optional, so two such inputs pass with no
        // arguments.
        QTest::newRow("all optional") << Flags{std::nullopt, false} << JSONValue::Object{} << true;
        QTest::newRow("required, none given") << Flags{true} << JSONValue::Object{} << false;
        // Text isn't trimmed before the check: a single space counts as given, while the empty
        // text in the next row doesn't.
        QTest::newRow("one space") << Flags{true} << JSONValue::Object{{k0, JSONValue::fromString(QStringLiteral(" "))}} << true;
        QTest::newRow("empty text") << Flags{true} << JSONValue::Object{{k0, JSONValue::fromString(QString())}} << false;
        // Presence is what counts, not truthiness, so false passes here and zero passes below.
        QTest::newRow("false") << Flags{true} << JSONValue::Object{{k0, JSONValue::fromBool(false)}} << true;
        QTest::newRow("null") << Flags{true} << JSONValue::Object{{k0, JSONValue::null()}} << false;
        // NaN counts as missing but infinity counts as given, so a general "is finite" test would
        // break the next row.
        QTest::newRow("NaN") << Flags{true}
                             << JSONValue::Object{{k0, JSONValue::fromDouble(std::numeric_limits<double>::quiet_NaN())}} << false;
        QTest::newRow("infinity") << Flags{true}
                                  << JSONValue::Object{{k0, JSONValue::fromDouble(std::numeric_limits<double>::infinity())}} << true;
        QTest::newRow("zero") << Flags{true} << JSONValue::Object{{k0, JSONValue::fromInteger(0)}} << true;
        // Emptiness matters for text only; an empty array is still a given value.
        QTest::newRow("empty array") << Flags{true} << JSONValue::Object{{k0, JSONValue::fromArray({})}} << true;
        // Here k0 is given and k1 isn't, so one satisfied input must not end the check early.
        QTest::newRow("second required missing") << Flags{true, true} << JSONValue::Object{{k0, JSONValue::fromInteger(1)}} << false;
        QTest::newRow("optional missing") << Flags{true, false} << JSONValue::Object{{k0, JSONValue::fromInteger(1)}} << true;
    }

    void requiredArguments()
    {
        QFETCH(QList<std::optional<bool>>, required);
        QFETCH(JSONValue::Object, arguments);
        QFETCH(bool, passes);
        ActionIntent intent;
        intent.arguments = arguments;
        QCOMPARE(intent.hasRequiredArguments(specWithInputs(required)), passes);
    }
};

QTEST_GUILESS_MAIN(ActionIntentTest)
#include "tst_actionintent.moc"
