/*
 * Checks how JSON text is decoded into a JSONValue, when two values are equal, and how a value is
 * written back as text. Input text goes through decoded(), while the values expected from decoding
 * are built straight from the JSONValue factories, so the two sides reach the comparison by
 * separate paths. The round-trip test then joins both directions by decoding what
 * compactJSONString() wrote. Tests share no state, so rows can be added or run alone.
 */
#include "model/JSONValue.h"
#include "model/JsonDecoder.h"
#include "model/JsonWriter.h"

#include "support/JsonText.h"

#include <QTest>

#include <cmath>
#include <limits>

// Lets a JSONValue be a table column, which addColumn and QFETCH handle through Qt's meta-type
// system. The macro must stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(JSONValue)

namespace {

// Reads a whole document, with JSONValue::decode as the reader of its root. Bad text throws
// DecodingError, so a _data function may call this only with valid text: a throw there would end
// the table instead of failing one row.
JSONValue decoded(const QByteArray &json)
{
    return JsonDecoder::decodeDocument(json, &JSONValue::decode);
}

// The bytes are taken as UTF-8 up to the first NUL, so neither U+0000 nor a lone surrogate can be
// made this way.
JSONValue str(const char *text)
{
    return JSONValue::fromString(QString::fromUtf8(text));
}

// depth arrays, each the only element of the one around it.
JSONValue nestedArrays(int depth)
{
    // The innermost array already counts as level 1, so the loop adds depth - 1 wrappers:
    // nestedArrays(3) is [[[]]].
    JSONValue value = JSONValue::fromArray({});
    for (int level = 1; level < depth; ++level)
        value = JSONValue::fromArray({value});
    return value;
}

// JSON has no notation for NaN or the infinities, so tests that need them must build the values
// with fromDouble.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

} // namespace

// Qt Test runs each private slot as a test, except those ending in _data: these fill the table for
// the slot of the same name, which then runs once per row.
class JSONValueTest : public QObject
{
    Q_OBJECT

private slots:
    // The number rows fix one rule: a number whose exact value is whole and fits qint64 becomes an
    // integer however it is spelt, and other accepted numbers become doubles.
    void decodesEachKind_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<JSONValue>("expected");
        QTest::newRow("integer") << QByteArray("5") << JSONValue::fromInteger(5);
        QTest::newRow("double") << QByteArray("5.5") << JSONValue::fromDouble(5.5);
        QTest::newRow("digit string") << QByteArray("\"5\"") << str("5");
        QTest::newRow("true") << QByteArray("true") << JSONValue::fromBool(true);
        QTest::newRow("null") << QByteArray("null") << JSONValue::null();
        QTest::newRow("empty array") << QByteArray("[]") << JSONValue::fromArray({});
        QTest::newRow("empty object") << QByteArray(" {} ") << JSONValue::fromObject({});
        // 2^53+1 is the first whole number a double cannot hold. Parsing by way of double would
        // give 9007199254740992.
        QTest::newRow("2^53+1 keeps its digits") << QByteArray("9007199254740993") << JSONValue::fromInteger(9007199254740993LL);
        // One more than the largest qint64, 9223372036854775807, so it falls to double, which
        // holds this power of two exactly.
        QTest::newRow("2^63 is a double") << QByteArray("9223372036854775808") << JSONValue::fromDouble(9223372036854775808.0);
        // The qint64 range reaches one further down than up. Reading the digits as a positive
        // qint64 and negating afterwards would overflow here.
        QTest::newRow("-2^63 is an integer") << QByteArray("-9223372036854775808")
                                             << JSONValue::fromInteger(std::numeric_limits<qint64>::min());
        // An integer has no negative zero, so the sign is dropped.
        QTest::newRow("-0 is integer 0") << QByteArray("-0") << JSONValue::fromInteger(0);
        // As a double this rounds to -2^63, which would fit qint64. The kind must therefore follow
        // from the digits, not from the rounded value.
        QTest::newRow("below -2^63 is a double") << QByteArray("-9223372036854775809") << JSONValue::fromDouble(-9223372036854775808.0);
        // Only 192 below -2^63, where doubles lie 2048 apart, so it also rounds to -2^63 and must
        // still be a double.
        QTest::newRow("-9223372036854776000 is a double") << QByteArray("-9223372036854776000")
                                                         << JSONValue::fromDouble(-9223372036854775808.0);
        QTest::newRow("-2^63 - 0.5 is a double") << QByteArray("-9223372036854775808.5") << JSONValue::fromDouble(-9223372036854775808.0);
        QTest::newRow("2^53+1 with a fraction keeps its digits") << QByteArray("9007199254740993.0")
                                                                 << JSONValue::fromInteger(9007199254740993LL);
        // The exponent 18 moves the point past all 18 decimals, giving 9223372036854775807 with no
        // digit lost to rounding.
        QTest::newRow("2^63-1 with an exponent") << QByteArray("9.223372036854775807e18")
                                                 << JSONValue::fromInteger(std::numeric_limits<qint64>::max());
        // The nearest double is exactly 1.0, yet the number written is not whole, so it must not
        // turn into integer 1.
        QTest::newRow("not quite one is a double") << QByteArray("1.000000000000000000001") << JSONValue::fromDouble(1.0);
        QTest::newRow("1e2 is an integer") << QByteArray("1e2") << JSONValue::fromInteger(100);
        QTest::newRow("100.0 is an integer") << QByteArray("100.0") << JSONValue::fromInteger(100);
        QTest::newRow("0.5e1 is an integer") << QByteArray("0.5e1") << JSONValue::fromInteger(5);
        QTest::newRow("-0.0 is integer 0") << QByteArray("-0.0") << JSONValue::fromInteger(0);
        // With only zero digits the size of the exponent does not matter, whereas 1e400 is refused
        // as too large.
        QTest::newRow("0e400 is integer 0") << QByteArray("0e400") << JSONValue::fromInteger(0);
        QTest::newRow("1e19 is a double") << QByteArray("1e19") << JSONValue::fromDouble(1e19);
        QTest::newRow("123e-2 is a double") << QByteArray("123e-2") << JSONValue::fromDouble(1.23);
        QTest::newRow("1e300 is a double") << QByteArray("1e300") << JSONValue::fromDouble(1e300);
        // Hex digits count in either case, and the pair D83D DE00 joins into the single character
        // U+1F600, the last four bytes expected.
        QTest::newRow("every escape") << QByteArray("\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\u00E9\\uD83D\\uDE00\"")
                                      << str("\"\\/\b\f\n\r\t\xc3\xa9\xc3\xa9\xf0\x9f\x98\x80");
        // A low half before a high half forms no pair, so both stay as single UTF-16 units. The
        // expected text is put together from QChars because UTF-8 cannot express them.
        QTest::newRow("lone surrogates kept") << QByteArray("\"\\uDC00x\\uD800\"")
                                              << JSONValue::fromString(QString(QChar(0xDC00)) + u'x' + QChar(0xD800));
        // Only characters below U+0020 need escaping, so a raw U+007F is accepted, and so is the
        // noncharacter U+FFFE.
        QTest::newRow("DEL and noncharacter") << QByteArray("\"\x7f\xef\xbf\xbe\"") << str("\x7f\xef\xbf\xbe");
        // The deepest nesting accepted. The table of bad input holds the other side of the limit,
        // 1025.
        QTest::newRow("1024 levels deep") << QByteArray(1024, '[') + QByteArray(1024, ']') << nestedArrays(1024);
        QTest::newRow("repeated name keeps the last") << jsonText("{'a':1,'b':2,'a':3}")
                                                      << JSONValue::fromObject({{QStringLiteral("a"), JSONValue::fromInteger(3)},
                                                                                {QStringLiteral("b"), JSONValue::fromInteger(2)}});
        QTest::newRow("escaped member name") << QByteArray("{\"\\u0061\\n\":1}")
                                             << JSONValue::fromObject({{QStringLiteral("a\n"), JSONValue::fromInteger(1)}});
        // Of canonically equivalent names the one first in code-point order is kept, whatever the order.
        QTest::newRow("equivalent names, decomposed second") << QByteArray("{\"caf\xc3\xa9\":1,\"cafe\xcc\x81\":2}")
                                                              << JSONValue::fromObject({{QStringLiteral("cafe\u0301"), JSONValue::fromInteger(2)}});
        // Plain e (U+0065) sorts before U+00E9, so the decomposed name wins although it comes
        // first here. As equality treats the two names as the same, only the value 2 shows which
        // member was kept.
        QTest::newRow("equivalent names, decomposed first") << QByteArray("{\"cafe\xcc\x81\":2,\"caf\xc3\xa9\":1}")
                                                             << JSONValue::fromObject({{QStringLiteral("cafe\u0301"), JSONValue::fromInteger(2)}});
        QTest::newRow("nested") << jsonText("{'a':[1,2.5,'x',false,null,{}]}")
                                << JSONValue::fromObject({{QStringLiteral("a"),
                                                           JSONValue::fromArray({JSONValue::fromInteger(1), JSONValue::fromDouble(2.5),
                                                                                 str("x"), JSONValue::fromBool(false),
                                                                                 JSONValue::null(), JSONValue::fromObject({})})}});
    }

    void decodesEachKind()
    {
        QFETCH(QByteArray, json);
        QFETCH(JSONValue, expected);
        const JSONValue value = decoded(json);
        // Compared as ints, differing kinds are printed in the failure message, where the check
        // below would report no more than a false condition.
        QCOMPARE(int(value.kind()), int(expected.kind()));
        QVERIFY(value == expected);
    }

    void badInputFailsAsDataCorrupted_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated") << jsonText("{'a':[1,2");
        // After the root value only white space may follow.
        QTest::newRow("two values") << QByteArray("1,2");
        // Were the text wrapped in brackets to read its root, it would become [1],[2], which
        // begins with a complete array.
        QTest::newRow("bracket injection") << QByteArray("1],[2");
        QTest::newRow("invalid UTF-8") << QByteArray("[\"\xff\"]");
        // Beyond the largest double, about 1.8e308. It is refused, not turned into infinity.
        QTest::newRow("number too large") << QByteArray("1e400");
        // Far past the limit, so that a decoder recursing without a check would risk running out
        // of stack instead of throwing.
        QTest::newRow("too deep") << QByteArray(5000, '[') + QByteArray(5000, ']');
        // This row and the next five cover the number grammar: digits on both sides of a point, no
        // leading zero, and at least one digit after an exponent mark or a minus.
        QTest::newRow("no digit before the point") << QByteArray("[-.22]");
        QTest::newRow("leading point") << QByteArray(".5");
        QTest::newRow("leading zero") << QByteArray("{\"a\":01}");
        QTest::newRow("no digit after the point") << QByteArray("[1.]");
        QTest::newRow("no exponent digits") << QByteArray("[1e]");
        QTest::newRow("lone minus") << QByteArray("[-]");
        QTest::newRow("unknown escape \\a") << QByteArray("[\"\\a\"]");
        QTest::newRow("unknown escape \\x00") << QByteArray("\"\\x00\"");
        QTest::newRow("unknown escape \\U0041") << QByteArray("\"\\U0041\"");
        // The byte after a backslash must be one of the known escape letters. This row and the
        // next two put a control character, an invalid byte and a valid two-byte character there.
        QTest::newRow("escaped raw control character") << QByteArray("\"\\\x01\"");
        QTest::newRow("escaped invalid UTF-8") << QByteArray("\"\\\xff\"");
        QTest::newRow("escaped UTF-8 character") << QByteArray("\"\\\xc3\xa9\"");
        QTest::newRow("escape ending in the middle") << QByteArray("[\"\\uD800\\uD800\\x\"]");
        QTest::newRow("short \\u escape") << QByteArray("[\"\\u12\"]");
        // The length is given because the literal contains a NUL. Without it the text would end
        // after ["a and fail merely as an unterminated string.
        QTest::newRow("raw U+0000") << QByteArray("[\"a\0b\"]", 7);
        QTest::newRow("raw tab") << QByteArray("{\"a\tb\":1}");
        QTest::newRow("raw line feed") << QByteArray("\"a\nb\"");
        QTest::newRow("raw U+001F") << QByteArray("[\"\x1f\"]");
        QTest::newRow("unterminated string") << QByteArray("[\"abc]");
        QTest::newRow("UTF-8 surrogate") << QByteArray("\"\xed\xa0\x80\"");
        // A two-byte spelling of the solidus; UTF-8 allows only the shortest form.
        QTest::newRow("overlong UTF-8") << QByteArray("\"\xc0\xaf\"");
        QTest::newRow("UTF-8 above U+10FFFF") << QByteArray("\"\xf4\x90\x80\x80\"");
        QTest::newRow("truncated UTF-8") << QByteArray("\"\xe2\x82\"");
        QTest::newRow("trailing comma") << QByteArray("[1,]");
        QTest::newRow("member without value") << QByteArray("{\"a\":}");
        QTest::newRow("key not a string") << QByteArray("{1:2}");
        // JSON white space is space, tab, line feed and carriage return only.
        QTest::newRow("vertical tab is no white space") << QByteArray("[\v1]");
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf[1]");
        QTest::newRow("1025 levels deep") << QByteArray(1025, '[') + QByteArray(1025, ']');
        // Not zero, but too small for a double, which would round it to 0. It is refused so that
        // the value does not vanish silently.
        QTest::newRow("number too small") << QByteArray("[1e-400]");
        QTest::newRow("misspelt literal") << QByteArray("[tru]");
    }

    void badInputFailsAsDataCorrupted()
    {
        QFETCH(QByteArray, json);
        try {
            decoded(json);
            // Reached only if nothing was thrown. An exception of another type is not caught here,
            // so it cannot pass for the expected failure.
            QFAIL("decoding succeeded");
        } catch (const DecodingError &error) {
            QCOMPARE(error.kind(), DecodingError::Kind::DataCorrupted);
        }
    }

    void equality_data()
    {
        QTest::addColumn<JSONValue>("a");
        QTest::addColumn<JSONValue>("b");
        QTest::addColumn<bool>("equal");
        // Doubles compare as in C++, so a value holding NaN differs even from its own copy.
        QTest::newRow("NaN is not itself") << JSONValue::fromDouble(notANumber) << JSONValue::fromDouble(notANumber) << false;
        QTest::newRow("zeros") << JSONValue::fromDouble(0.0) << JSONValue::fromDouble(-0.0) << true;
        // The kind is part of equality: the same number as integer and as double makes two
        // different values.
        QTest::newRow("integer 1 and double 1.0") << JSONValue::fromInteger(1) << JSONValue::fromDouble(1.0) << false;
        QTest::newRow("canonically equivalent texts") << str("caf\xc3\xa9") << str("cafe\xcc\x81") << true;
        QTest::newRow("different texts") << str("a") << str("b") << false;
        QTest::newRow("objects in any order") << decoded(jsonText("{'a':1,'b':[true]}")) << decoded(jsonText("{'b':[true],'a':1}")) << true;
        QTest::newRow("object keys canonically equivalent") << decoded("{\"caf\xc3\xa9\":1}") << decoded("{\"cafe\xcc\x81\":1}") << true;
        QTest::newRow("object values differ") << decoded(jsonText("{'a':1}")) << decoded(jsonText("{'a':2}")) << false;
        QTest::newRow("arrays by element") << decoded("[1,2]") << decoded("[2,1]") << false;
        // A default-constructed JSONValue is null.
        QTest::newRow("null") << JSONValue::null() << JSONValue() << true;
        QTest::newRow("bool and integer") << JSONValue::fromBool(true) << JSONValue::fromInteger(1) << false;
    }

    void equality()
    {
        QFETCH(JSONValue, a);
        QFETCH(JSONValue, b);
        QFETCH(bool, equal);
        QCOMPARE(a == b, equal);
        if (equal)
            QCOMPARE(qHash(a, 7), qHash(b, 7));
    }

    // The compact text is JSON. The display text differs from it only for a value standing alone:
    // a string loses its quotes and escapes, a whole double below 1e16 shows a fraction, and
    // non-finite doubles get a name.
    void compactAndDisplayText_data()
    {
        QTest::addColumn<JSONValue>("value");
        QTest::addColumn<QString>("compact");
        QTest::addColumn<QString>("display");
        QTest::newRow("object with array")
            << JSONValue::fromObject({{QStringLiteral("a"), JSONValue::fromInteger(1)},
                                      {QStringLiteral("b"), JSONValue::fromArray({JSONValue::fromBool(true), JSONValue::null()})}})
            << QString::fromUtf8(jsonText("{'a':1,'b':[true,null]}")) << QString::fromUtf8(jsonText("{'a':1,'b':[true,null]}"));
        QTest::newRow("solidus") << str("a/b") << QStringLiteral("\"a\\/b\"") << QStringLiteral("a/b");
        QTest::newRow("quote and line feed") << str("say \"hi\"\n") << QStringLiteral("\"say \\\"hi\\\"\\n\"")
                                             << QStringLiteral("say \"hi\"\n");
        QTest::newRow("control characters") << str("\\\b\f\r\t\x01\x1f") << QStringLiteral("\"\\\\\\b\\f\\r\\t\\u0001\\u001f\"")
                                            << QStringLiteral("\\\b\f\r\t\x01\x1f");
        QTest::newRow("non-ASCII as itself") << str("\xc3\xa9\xf0\x9f\x8e\xa4") << QStringLiteral("\"\u00e9\U0001F3A4\"")
                                             << QStringLiteral("\u00e9\U0001F3A4");
        QTest::newRow("whole double") << JSONValue::fromDouble(2.0) << QStringLiteral("2") << QStringLiteral("2.0");
        // Inside a container the display text uses the compact form, so the 2.0 of the row above
        // becomes 2.
        QTest::newRow("double in array") << JSONValue::fromArray({JSONValue::fromDouble(2.0)}) << QStringLiteral("[2]")
                                         << QStringLiteral("[2]");
        QTest::newRow("negative integer") << JSONValue::fromInteger(-7) << QStringLiteral("-7") << QStringLiteral("-7");
        QTest::newRow("negative zero") << JSONValue::fromDouble(-0.0) << QStringLiteral("-0") << QStringLiteral("-0.0");
        QTest::newRow("2.5") << JSONValue::fromDouble(2.5) << QStringLiteral("2.5") << QStringLiteral("2.5");
        // Small numbers change to an exponent below 0.0001, and the exponent has at least two
        // digits: 0.0001 stays plain, 0.00001 becomes 1e-05.
        QTest::newRow("0.00001") << JSONValue::fromDouble(0.00001) << QStringLiteral("1e-05") << QStringLiteral("1e-05");
        QTest::newRow("0.0001") << JSONValue::fromDouble(0.0001) << QStringLiteral("0.0001") << QStringLiteral("0.0001");
        QTest::newRow("9e-05") << JSONValue::fromDouble(9e-05) << QStringLiteral("9e-05") << QStringLiteral("9e-05");
        QTest::newRow("0.1") << JSONValue::fromDouble(0.1) << QStringLiteral("0.1") << QStringLiteral("0.1");
        QTest::newRow("1.5e-07") << JSONValue::fromDouble(1.5e-07) << QStringLiteral("1.5e-07") << QStringLiteral("1.5e-07");
        QTest::newRow("123456.789") << JSONValue::fromDouble(123456.789) << QStringLiteral("123456.789")
                                    << QStringLiteral("123456.789");
        QTest::newRow("1e15") << JSONValue::fromDouble(1e15) << QStringLiteral("1000000000000000")
                              << QStringLiteral("1000000000000000.0");
        // The upper change to an exponent: 1e15 is still written out in full, 1e16 is not.
        QTest::newRow("1e16") << JSONValue::fromDouble(1e16) << QStringLiteral("1e+16") << QStringLiteral("1e+16");
        QTest::newRow("1e300") << JSONValue::fromDouble(-1.25e300) << QStringLiteral("-1.25e+300") << QStringLiteral("-1.25e+300");
        QTest::newRow("NaN") << JSONValue::fromDouble(notANumber) << QStringLiteral("null") << QStringLiteral("nan");
        QTest::newRow("infinity") << JSONValue::fromDouble(infinity) << QStringLiteral("null") << QStringLiteral("inf");
        // Within an object even the display text says null, not -inf.
        QTest::newRow("minus infinity in object")
            << JSONValue::fromObject({{QStringLiteral("x"), JSONValue::fromDouble(-infinity)}}) << QString::fromUtf8(jsonText("{'x':null}"))
            << QString::fromUtf8(jsonText("{'x':null}"));
        QTest::newRow("empty containers") << JSONValue::fromArray({JSONValue::fromObject({}), JSONValue::fromArray({})})
                                          << QStringLiteral("[{},[]]") << QStringLiteral("[{},[]]");
        QTest::newRow("bool and null") << JSONValue::fromArray({JSONValue::fromBool(false), JSONValue::null()})
                                       << QStringLiteral("[false,null]") << QStringLiteral("[false,null]");
    }

    void compactAndDisplayText()
    {
        QFETCH(JSONValue, value);
        QFETCH(QString, compact);
        QFETCH(QString, display);
        QCOMPARE(value.compactJSONString(), compact);
        QCOMPARE(value.displayString(), display);
    }

    void compactTextReadsBackAsTheSameValue_data()
    {
        QTest::addColumn<QByteArray>("json");
        // Includes the smallest and the largest positive double. A whole double within the qint64
        // range would not do here: 2.0 is written as 2 and read back as an integer, which is not
        // equal.
        QTest::newRow("doubles") << QByteArray("[0.1,1e-07,5e-324,1.7976931348623157e308,-2.5e-05,123.456]");
        QTest::newRow("mixed") << QByteArray("{\"k\":{\"n\":[1,-9007199254740993,\"\\u00e9\\/\\\"\",true,null]},\"e\":\"\"}");
    }

    void compactTextReadsBackAsTheSameValue()
    {
        QFETCH(QByteArray, json);
        const JSONValue value = decoded(json);
        // The first value already comes from the decoder, so it holds no NaN or infinity, which
        // would be written as null and break the comparison.
        QVERIFY(decoded(value.compactJSONString().toUtf8()) == value);
    }

    // Unlike compactJSONString(), which writes null for NaN, encode() throws, so such a number
    // cannot slip into written JSON unnoticed.
    void encodingANonFiniteDoubleFails()
    {
        JsonWriter writer;
        QVERIFY_THROWS_EXCEPTION(std::exception, JSONValue::fromDouble(notANumber).encode(writer));
    }
};

// Runs without a GUI application. The moc output is included below because the Q_OBJECT class is
// defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(JSONValueTest)
#include "tst_jsonvalue.moc"
