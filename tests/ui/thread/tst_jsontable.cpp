/*
 * Tests how a JSON object becomes table rows: which editor and text a row picks from its value,
 * display type and editability, how date arguments are read and written, what a dropdown shows as
 * its label, and which rows appear in which order. Slots ending in _data fill a table of named
 * cases, and Qt Test runs the slot of the same name once per case. Values and types pass through
 * those tables as optionals, so a missing value and a missing type are cases of their own. The
 * last two slots build whole row lists from a JSON object, with and without schemas.
 */
#include "ui/thread/ArgumentDate.h"
#include "ui/thread/DropdownLabel.h"
#include "ui/thread/JsonTableLayout.h"

#include <QTest>
#include <QTimeZone>

#include <cmath>

using Editor = JsonTableRow::Editor;
using OptionalValue = std::optional<JSONValue>;
using OptionalType = std::optional<BaseDataType>;

// Test columns hold their cells by meta type, and addColumn, the << of a row and QFETCH must all
// name the same type. The aliases give the optionals one name for all of them.
Q_DECLARE_METATYPE(OptionalValue)
Q_DECLARE_METATYPE(OptionalType)
Q_DECLARE_METATYPE(Editor)

namespace {

// Returns the optional, not the bare JSONValue, because a cell's type must be exactly its column's
// type.
OptionalValue text(const char *value)
{
    return JSONValue::fromString(QString::fromUtf8(value));
}

// Sets the key, the shown name and the type; everything else in the spec keeps its default.
InputSpec spec(const char *key, const char *name, BaseDataType type)
{
    InputSpec result;
    result.key = QString::fromLatin1(key);
    result.name = QString::fromLatin1(name);
    result.displayType = type;
    return result;
}

QStringList namesOf(const QList<JsonTableRow> &rows)
{
    QStringList names;
    for (const JsonTableRow &row : rows)
        names.append(row.name);
    return names;
}

} // namespace

class JsonTableTest : public QObject
{
    Q_OBJECT

private slots:
    void choosesTheEditor_data();
    void choosesTheEditor();
    void parsesArgumentDates_data();
    void parsesArgumentDates();
    void formatsDatesInUtcAndReadsThemBack();
    void labelsTheDropdown_data();
    void labelsTheDropdown();
    void rowsFollowTheSchemas();
    void rowsWithoutSchemasAreSortedAndReadOnly();
};

void JsonTableTest::choosesTheEditor_data()
{
    QTest::addColumn<OptionalValue>("value");
    QTest::addColumn<OptionalType>("displayType");
    QTest::addColumn<bool>("isEditable");
    QTest::addColumn<Editor>("editor");
    QTest::addColumn<QString>("shown");

    // An empty type stands for a row without a schema, where the editor has to be judged from the
    // value alone.
    const OptionalType untyped;
    QTest::newRow("read-only web address is a link") << text("https://example.org/x") << untyped << false << Editor::Link << "https://example.org/x";
    QTest::newRow("read-only url type is a link") << text("http://a.example") << OptionalType(BaseDataType::Url) << false << Editor::Link << "http://a.example";
    QTest::newRow("editable url is a text field") << text("https://example.org") << OptionalType(BaseDataType::Url) << true << Editor::TextField << "https://example.org";
    // Having a scheme is not enough for a link: http and https qualify above, file does not.
    QTest::newRow("file address is no link") << text("file:///etc/passwd") << untyped << false << Editor::Text << "file:///etc/passwd";
    QTest::newRow("a word is no link") << text("hello") << untyped << false << Editor::Text << "hello";
    // An explicit String type switches off the link detection that the same kind of address gets
    // when untyped.
    QTest::newRow("string type keeps a web address as text") << text("https://example.org") << OptionalType(BaseDataType::String) << false << Editor::Text << "https://example.org";
    QTest::newRow("editable date-time") << text("2024-06-03T10:00:00") << OptionalType(BaseDataType::Datetime) << true << Editor::DateEditor << "2024-06-03T10:00:00";
    QTest::newRow("read-only date-time") << text("2024-06-03T10:00:00Z") << OptionalType(BaseDataType::Datetime) << false << Editor::DateText << "2024-06-03T10:00:00Z";
    QTest::newRow("untyped date-time") << text("2024-06-03T10:00:00Z") << untyped << false << Editor::DateText << "2024-06-03T10:00:00Z";
    // ArgumentDate::parse refuses a date without a time, so the row ends up with the editor of
    // ordinary editable text.
    QTest::newRow("date alone falls through") << text("2024-06-03") << OptionalType(BaseDataType::Datetime) << true << Editor::TextField << "2024-06-03";
    QTest::newRow("dynamic with value") << text("a") << OptionalType(BaseDataType::Dynamic) << true << Editor::Dropdown << "a";
    // A dropdown needs no value, since one can still be picked; the editable String row without a
    // value below gets no editor.
    QTest::newRow("dynamic without value") << OptionalValue() << OptionalType(BaseDataType::Dynamic) << true << Editor::Dropdown << "";
    QTest::newRow("read-only dynamic is text") << text("a") << OptionalType(BaseDataType::Dynamic) << false << Editor::Text << "a";
    QTest::newRow("missing value") << OptionalValue() << OptionalType(BaseDataType::String) << true << Editor::None << "";
    QTest::newRow("integer edits as text") << OptionalValue(JSONValue::fromInteger(42)) << OptionalType(BaseDataType::Integer) << true << Editor::TextField << "42";
    QTest::newRow("double shows its decimal") << OptionalValue(JSONValue::fromDouble(1.0)) << untyped << false << Editor::Text << "1.0";
    QTest::newRow("bool") << OptionalValue(JSONValue::fromBool(true)) << OptionalType(BaseDataType::Boolean) << true << Editor::TextField << "true";
    // JSON null is a value that is present and shows as "null", unlike a missing value, which
    // gives Editor::None and empty text.
    QTest::newRow("null") << OptionalValue(JSONValue::null()) << untyped << false << Editor::Text << "null";
    QTest::newRow("object is compact json") << OptionalValue(JSONValue::fromObject({{"a", JSONValue::fromInteger(1)}})) << untyped << false << Editor::Text << "{\"a\":1}";
    QTest::newRow("array is compact json") << OptionalValue(JSONValue::fromArray({JSONValue::fromBool(false), JSONValue::null()})) << OptionalType(BaseDataType::Array) << true << Editor::TextField << "[false,null]";
    // For both password editors text() still returns the stored text; the masked form comes from
    // mask().
    QTest::newRow("editable password") << text("secret") << OptionalType(BaseDataType::Password) << true << Editor::SecureField << "secret";
    QTest::newRow("read-only password") << text("secret") << OptionalType(BaseDataType::Password) << false << Editor::MaskedText << "secret";
}

void JsonTableTest::choosesTheEditor()
{
    QFETCH(OptionalValue, value);
    QFETCH(OptionalType, displayType);
    QFETCH(bool, isEditable);
    JsonTableRow row;
    row.value = value;
    row.displayType = displayType;
    row.isEditable = isEditable;
    // QTEST compares with the named column of the current case, so the expected columns need no
    // QFETCH.
    QTEST(row.editor(), "editor");
    QTEST(row.text(), "shown");
    if (row.editor() == Editor::Link)
        QCOMPARE(row.url(), QUrl(value->string()));
    // The password cases hold "secret", so a mask without an "s" cannot be that text.
    QVERIFY(!JsonTableRow::mask().contains(u's'));
}

void JsonTableTest::parsesArgumentDates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("date");

    // Shared by the cases with and without Z: a missing zone means UTC, so the result does not
    // hang on the machine's local time.
    const QDateTime tenUtc(QDate(2024, 6, 3), QTime(10, 0), QTimeZone::utc());
    QTest::newRow("without zone reads as UTC") << "2024-06-03T10:00:00" << tenUtc;
    QTest::newRow("with Z") << "2024-06-03T10:00:00Z" << tenUtc;
    QTest::newRow("leap day") << "2024-02-29T23:59:59Z" << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59), QTimeZone::utc());
    // An invalid QDateTime means that parse must return nothing. The cases from here on leave the
    // accepted form in one way, or name a day or hour that does not exist, such as 29 February in
    // 2023.
    QTest::newRow("date alone") << "2024-06-03" << QDateTime();
    QTest::newRow("fractional seconds") << "2024-06-03T10:00:00.5Z" << QDateTime();
    QTest::newRow("own offset") << "2024-06-03T10:00:00+02:00" << QDateTime();
    QTest::newRow("no seconds") << "2024-06-03T10:00Z" << QDateTime();
    QTest::newRow("space for T") << "2024-06-03 10:00:00Z" << QDateTime();
    QTest::newRow("no such day") << "2023-02-29T10:00:00Z" << QDateTime();
    QTest::newRow("no such hour") << "2024-06-03T24:00:00Z" << QDateTime();
    QTest::newRow("empty") << "" << QDateTime();
    QTest::newRow("two Zs") << "2024-06-03T10:00:00ZZ" << QDateTime();
}

void JsonTableTest::parsesArgumentDates()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, date);
    const std::optional<QDateTime> parsed = ArgumentDate::parse(text);
    // Comparing validity first also catches a date that parses when it should not, and guards the
    // dereference below.
    QCOMPARE(parsed.has_value(), date.isValid());
    if (parsed)
        QCOMPARE(*parsed, date);
}

void JsonTableTest::formatsDatesInUtcAndReadsThemBack()
{
    // Berlin is one hour ahead of UTC in January, so 09:30:05 there is written as 08:30:05Z.
    const QDateTime inBerlin(QDate(2024, 1, 15), QTime(9, 30, 5), QTimeZone("Europe/Berlin"));
    const QString text = ArgumentDate::format(inBerlin);
    QCOMPARE(text, QStringLiteral("2024-01-15T08:30:05Z"));
    // QDateTime compares points in time, so the UTC result equals the Berlin date although their
    // zones differ.
    QCOMPARE(ArgumentDate::parse(text), std::optional(inBerlin));

    JsonTableRow row;
    row.value = JSONValue::fromString(text);
    row.displayType = BaseDataType::Datetime;
    row.isEditable = true;
    QCOMPARE(row.editor(), Editor::DateEditor); // a picked date keeps its editor
}

void JsonTableTest::labelsTheDropdown_data()
{
    QTest::addColumn<OptionalValue>("value");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("gray");

    const QString placeholder = QStringLiteral("Select an option");
    QTest::newRow("no value") << OptionalValue() << placeholder << false;
    QTest::newRow("matching text") << text("b") << "Bee" << false;
    QTest::newRow("first of two equal values") << text("dup") << "First" << false;
    // Numbers and booleans match an option by their text: 3 finds "3" and true finds "true".
    QTest::newRow("whole number") << OptionalValue(JSONValue::fromInteger(3)) << "Three" << false;
    QTest::newRow("bool") << OptionalValue(JSONValue::fromBool(true)) << "Yes" << false;
    // Empty text is a real choice with its own option, and the one case that is gray; isGray looks
    // at the value and not at the options.
    QTest::newRow("empty text") << text("") << "Nothing" << true;
    QTest::newRow("no match") << OptionalValue(JSONValue::fromInteger(4)) << placeholder << false;
    QTest::newRow("case matters") << text("B") << placeholder << false;
}

void JsonTableTest::labelsTheDropdown()
{
    QFETCH(OptionalValue, value);
    const QList<DynamicOption> options = {{"b", "Bee"}, {"dup", "First"}, {"dup", "Second"},
                                          {"3", "Three"}, {"true", "Yes"}, {"", "Nothing"}};
    QTEST(DropdownLabel::selectedOptionLabel(options, value), "label");
    QTEST(DropdownLabel::isGray(value), "gray");
    // Without options any value, present or not, falls back to the placeholder.
    QCOMPARE(DropdownLabel::selectedOptionLabel({}, value), DropdownLabel::placeholder());
}

void JsonTableTest::rowsFollowTheSchemas()
{
    // "extra" has no schema and must get no row; "list" and "notes" have a schema but no value and
    // still get one.
    const JSONValue::Object json = {{"title", JSONValue::fromString("Hi")},
                                    {"extra", JSONValue::fromInteger(1)},
                                    {"due", JSONValue::fromString("2024-06-03T10:00:00")}};
    const TextMap<QList<DynamicOption>> options = {{"list", {{"l1", "Inbox"}}}};
    const QList<InputSpec> schemas = {spec("due", "Due date", BaseDataType::Datetime),
                                      spec("title", "Title", BaseDataType::String),
                                      spec("list", "List", BaseDataType::Dynamic),
                                      spec("notes", "Notes", BaseDataType::Longtext)};
    const QList<JsonTableRow> rows = JsonTableLayout::rows(json, options, schemas, true);
    // Rows follow the order of the schemas and carry their names. The parentheses keep the macro
    // from splitting the list at its commas.
    QCOMPARE(namesOf(rows), (QStringList{"Due date", "Title", "List", "Notes"}));
    QCOMPARE(rows[0].editor(), Editor::DateEditor);
    QCOMPARE(rows[1].editor(), Editor::TextField);
    QCOMPARE(rows[2].editor(), Editor::Dropdown);
    QCOMPARE(rows[2].dynamicOptions, (QList<DynamicOption>{{"l1", "Inbox"}}));
    QCOMPARE(rows[3].editor(), Editor::None);
    QCOMPARE(rows[1].key, QStringLiteral("title"));

    const QList<JsonTableRow> readOnly = JsonTableLayout::rows(json, options, schemas, false);
    QCOMPARE(readOnly[0].editor(), Editor::DateText);
    // A dropdown needs an editable row, so the same missing value now gives no editor.
    QCOMPARE(readOnly[2].editor(), Editor::None);
}

void JsonTableTest::rowsWithoutSchemasAreSortedAndReadOnly()
{
    const JSONValue::Object json = {{"b", JSONValue::fromInteger(2)}, {"a", JSONValue::fromInteger(1)}, {"C", JSONValue::null()}};
    // Editing is asked for, yet without schemas the rows stay read-only.
    const QList<JsonTableRow> rows = JsonTableLayout::rows(json, {}, std::nullopt, true);
    // Keys sort by character code, so "C" comes before "a".
    QCOMPARE(namesOf(rows), (QStringList{"C", "a", "b"}));
    for (const JsonTableRow &row : rows) {
        QVERIFY(!row.isEditable);
        QVERIFY(!row.displayType);
        QCOMPARE(row.editor(), Editor::Text);
    }
}

// Rows, dates and labels are plain values, so a core application is enough. The moc file is
// included because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(JsonTableTest)
#include "tst_jsontable.moc"
