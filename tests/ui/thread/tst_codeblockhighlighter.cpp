/*
 * Tests code highlighting in two layers. CodeGrammar::tokenize splits a text and hands each piece
 * to a CodeOutputBuilder; a recording builder captures those calls, so kinds and completeness can
 * be checked without colours. The later tests go through CodeBlockHighlighter and
 * TextOutputFormat, where the same pieces come out as runs coloured by the light or dark theme.
 */
#include "ui/thread/CodeBlockHighlighter.h"
#include "ui/thread/CodeGrammar.h"

#include <QTest>

namespace {

// Keeps each token the grammar hands over, with "plain" and "space" for the untyped calls.
class RecordingBuilder : public CodeOutputBuilder
{
public:
    // The view does not own its characters, so the text is copied to outlive the call.
    void appendToken(QStringView text, const TokenType &type) override { tokens.append({text.toString(), name(type)}); }
    void appendPlainText(QStringView text) override { tokens.append({text.toString(), QStringLiteral("plain")}); }
    void appendWhitespace(QStringView text) override { tokens.append({text.toString(), QStringLiteral("space")}); }

    // Returns the kind of the first token with exactly this text. A row must therefore name a
    // token whose text does not occur earlier as another kind. A token split or merged differently
    // gives "missing", which matches no expected kind.
    QString kindOf(const QString &text) const
    {
        for (const auto &[tokenText, kind] : tokens) {
            if (tokenText == text)
                return kind;
        }
        return QStringLiteral("missing");
    }
    // Puts the tokens back together in the order they arrived; a piece dropped or handed over
    // twice makes the result differ from the source.
    QString joined() const
    {
        QString result;
        for (const auto &token : tokens)
            result += token.first;
        return result;
    }

    QList<std::pair<QString, QString>> tokens;

private:
    static QString name(const TokenType &type)
    {
        // Indexed by the numeric value of the kind, so the order has to follow the enum, and a new
        // kind needs its name at the same position. The name inside a custom kind is not recorded.
        static const char *names[] = {"keyword", "string", "type", "call", "number", "comment", "property", "dotAccess",
                                      "preprocessing", "custom"};
        return QString::fromLatin1(names[int(type.kind)]);
    }
};

QColor rgb(double red, double green, double blue)
{
    // Components run from 0 to 1.
    return QColor::fromRgbF(float(red), float(green), float(blue));
}

} // namespace

class CodeBlockHighlighterTest : public QObject
{
    Q_OBJECT

private slots:
    void classifiesTokens_data();
    void classifiesTokens();
    void handsOverEveryCharacterOnce_data();
    void handsOverEveryCharacterOnce();
    void presetsColourKinds_data();
    void presetsColourKinds();
    void customKindsTakeThePlainColourAndWhitespaceNone();
    void ignoresTheFenceLanguage();
    void emptyCodeGivesEmptyText();
};

void CodeBlockHighlighterTest::classifiesTokens_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("kind");

    QTest::newRow("keyword") << "return value;" << "return" << "keyword";
    // The source reads "a \" b" with its quotes: the escaped quote must not close the string, or
    // the token would end after the backslash and quote.
    QTest::newRow("string") << "let s = \"a \\\" b\";" << "\"a \\\" b\"" << "string";
    QTest::newRow("character literal") << "char c = 'x';" << "'x'" << "string";
    // The token stops before the line break, so a missing quote does not swallow the next line.
    QTest::newRow("unterminated string ends with its line") << "x = \"open\ny" << "\"open" << "string";
    QTest::newRow("builtin type") << "int count = 0;" << "int" << "type";
    QTest::newRow("capitalised type") << "QString name;" << "QString" << "type";
    QTest::newRow("call") << "printf(\"%d\", n);" << "printf" << "call";
    QTest::newRow("call after blank") << "run (1)" << "run" << "call";
    QTest::newRow("integer") << "x = 42;" << "42" << "number";
    QTest::newRow("hex") << "mask = 0xFF_u;" << "0xFF_u" << "number";
    // The sign belongs to the number after an exponent; otherwise this would fall apart into
    // "1.5e", "-" and "3f".
    QTest::newRow("float with exponent") << "f = 1.5e-3f;" << "1.5e-3f" << "number";
    QTest::newRow("line comment") << "a(); // done\nb();" << "// done" << "comment";
    QTest::newRow("block comment") << "/* two\nlines */ x" << "/* two\nlines */" << "comment";
    QTest::newRow("unterminated block comment") << "x /* open" << "/* open" << "comment";
    // A dot or arrow following a name makes a property, whereas the dot in "= .red" below has no
    // name before it and gives dotAccess.
    QTest::newRow("property") << "point.x = 1;" << "x" << "property";
    QTest::newRow("arrow property") << "node->next = 0;" << "next" << "property";
    // The parenthesis decides: a member that is called counts as a call, not as a property.
    QTest::newRow("method call") << "list.append(3);" << "append" << "call";
    QTest::newRow("dot access member") << "color = .red;" << "red" << "dotAccess";
    // The directive is one token up to the line break, so its header name is not classified
    // separately.
    QTest::newRow("preprocessor directive") << "#include <stdio.h>\nint x;" << "#include <stdio.h>" << "preprocessing";
    // The leading blanks are not part of the token, yet they do not stop the line from being a
    // directive; a hash after other text, as in the next row, does.
    QTest::newRow("indented directive") << "  #define N 3" << "#define N 3" << "preprocessing";
    QTest::newRow("hash inside a line is plain") << "a # b" << "#" << "plain";
    QTest::newRow("attribute is a custom kind") << "@Override void f();" << "@Override" << "custom";
    QTest::newRow("plain identifier") << "x = y;" << "y" << "plain";
}

void CodeBlockHighlighterTest::classifiesTokens()
{
    QFETCH(QString, code);
    QFETCH(QString, token);
    QFETCH(QString, kind);
    RecordingBuilder builder;
    CodeGrammar::tokenize(code, builder);
    QCOMPARE(builder.kindOf(token), kind);
}

void CodeBlockHighlighterTest::handsOverEveryCharacterOnce_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("c program") << "#include <stdio.h>\n\nint main(void) {\n\tprintf(\"hi\\n\"); /* x */ return 0;\n}\n";
    // The text ends in a single backslash inside an open string, so the escape has no character
    // after it to consume.
    QTest::newRow("trailing escape") << "s = \"abc\\";
    QTest::newRow("non-latin text") << "let café = \"日本\"; // ü";
    QTest::newRow("operators only") << "+-*/%<=>!&|^~?:;,()[]{}";
    // Dots and an arrow with no name after them, the last one at the very end of the text, where
    // looking ahead finds nothing.
    QTest::newRow("lone dot and arrow") << ". -> .5 a.";
}

void CodeBlockHighlighterTest::handsOverEveryCharacterOnce()
{
    QFETCH(QString, code);
    RecordingBuilder builder;
    CodeGrammar::tokenize(code, builder);
    QCOMPARE(builder.joined(), code);
    for (const auto &[text, kind] : builder.tokens) {
        // An empty token would leave the joined text unchanged, so it needs a check of its own.
        QVERIFY(!text.isEmpty());
        // Only this direction holds: strings and comments contain blanks of their own without
        // being whitespace tokens.
        if (kind == u"space")
            QVERIFY(text.trimmed().isEmpty());
    }
}

void CodeBlockHighlighterTest::presetsColourKinds_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QColor>("light");
    QTest::addColumn<QColor>("dark");

    QTest::newRow("keyword") << "return 0" << "return" << rgb(0.706, 0, 0.384) << rgb(0.948, 0.14, 0.547);
    QTest::newRow("string") << "\"s\"" << "\"s\"" << rgb(0.729, 0, 0.067) << rgb(0.988, 0.273, 0.317);
    // Types, calls, properties and dot accesses share one colour in each preset, so these rows
    // cannot tell the four kinds apart; classifiesTokens() does that.
    QTest::newRow("type") << "Point p" << "Point" << rgb(0.267, 0.537, 0.576) << rgb(0.584, 0.898, 0.361);
    QTest::newRow("call") << "f()" << "f" << rgb(0.267, 0.537, 0.576) << rgb(0.584, 0.898, 0.361);
    QTest::newRow("number") << "7" << "7" << rgb(0, 0.043, 1) << rgb(0.587, 0.517, 0.974);
    QTest::newRow("comment") << "// c" << "// c" << rgb(0.336, 0.376, 0.42) << rgb(0.424, 0.475, 0.529);
    QTest::newRow("property") << "a.b" << "b" << rgb(0.267, 0.537, 0.576) << rgb(0.584, 0.898, 0.361);
    QTest::newRow("dot access") << "(.b)" << "b" << rgb(0.267, 0.537, 0.576) << rgb(0.584, 0.898, 0.361);
    QTest::newRow("preprocessing") << "#if X" << "#if X" << rgb(0.431, 0.125, 0.051) << rgb(0.952, 0.526, 0.229);
    QTest::newRow("plain") << "a = b" << "=" << rgb(0, 0, 0) << rgb(1, 1, 1);
}

void CodeBlockHighlighterTest::presetsColourKinds()
{
    QFETCH(QString, code);
    QFETCH(QString, token);
    QFETCH(QColor, light);
    QFETCH(QColor, dark);
    for (const auto &[theme, expected] : {std::pair(CodeTheme::lightPreset(), light), std::pair(CodeTheme::darkPreset(), dark)}) {
        const StyledText text = CodeBlockHighlighter(TextOutputFormat(theme)).highlightCodeBlock(code, std::nullopt);
        // The run must match the token exactly. One merged with its neighbours would not be found,
        // and the check below fails before the iterator is used.
        const auto run = std::find_if(text.begin(), text.end(), [&](const StyledRun &r) { return r.text == token; });
        QVERIFY(run != text.end());
        QCOMPARE(run->foreground, std::optional(expected));
    }
}

void CodeBlockHighlighterTest::customKindsTakeThePlainColourAndWhitespaceNone()
{
    for (const CodeTheme &theme : {CodeTheme::lightPreset(), CodeTheme::darkPreset()}) {
        TextOutputFormat::Builder builder = TextOutputFormat(theme).makeTextBuilder();
        builder.appendToken(u"@main", TokenType::custom(QStringLiteral("attribute")));
        builder.appendWhitespace(u" \n\t");
        builder.appendPlainText(u";");
        // Whitespace has no colour at all, which differs from having the plain one. The three
        // calls stay three runs, even though the first and the last share a colour.
        const StyledText expected = {{QStringLiteral("@main"), theme.plainTextColor},
                                     {QStringLiteral(" \n\t"), std::nullopt},
                                     {QStringLiteral(";"), theme.plainTextColor}};
        QCOMPARE(builder.buildText(), expected);
    }
    // The loop compares with the theme's own field and would pass for any value, so the actual
    // colours are pinned here.
    QCOMPARE(CodeTheme::lightPreset().plainTextColor, rgb(0, 0, 0));
    QCOMPARE(CodeTheme::darkPreset().plainTextColor, rgb(1, 1, 1));
}

void CodeBlockHighlighterTest::ignoresTheFenceLanguage()
{
    const CodeBlockHighlighter highlighter(TextOutputFormat(CodeTheme::lightPreset()));
    const QString code = QStringLiteral("def run(): return 1");
    // The reference is the result without a language. Comparing whole texts covers both the
    // splitting into runs and their colours.
    const StyledText unnamed = highlighter.highlightCodeBlock(code, std::nullopt);
    QCOMPARE(highlighter.highlightCodeBlock(code, QStringLiteral("python")), unnamed);
    QCOMPARE(highlighter.highlightCodeBlock(code, QStringLiteral("rust")), unnamed);
}

void CodeBlockHighlighterTest::emptyCodeGivesEmptyText()
{
    const CodeBlockHighlighter highlighter(TextOutputFormat(CodeTheme::darkPreset()));
    // No runs at all, rather than a single run with empty text.
    QVERIFY(highlighter.highlightCodeBlock(u"", std::nullopt).isEmpty());
}

QTEST_MAIN(CodeBlockHighlighterTest)
#include "tst_codeblockhighlighter.moc"
