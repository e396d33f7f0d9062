/*
 * Cuts code into tokens in a single pass, without a parser. run() calls scanOne() until the text
 * ends; each step looks at the current character and a little ahead, picks a branch and hands the
 * span from m_position to the token's end to the builder. A few flags carry context from one step
 * to the next: whether a line has just begun, whether the last piece could end an operand, and
 * whether a dot or arrow was just read.
 */
#include "ui/thread/CodeGrammar.h"

#include <QSet>
#include <QString>

namespace {

// Matching is exact and case-sensitive, over one set for all languages, so a C++ variable named
// type is coloured as a keyword too.
const QSet<QString> &keywords()
{
    static const QSet<QString> words = {
        // C and C++
        "if", "else", "for", "while", "do", "switch", "case", "default", "break", "continue", "return", "goto",
        "struct", "union", "enum", "typedef", "class", "public", "private", "protected", "static", "const",
        "constexpr", "consteval", "volatile", "extern", "inline", "virtual", "override", "final", "template",
        "typename", "namespace", "using", "new", "delete", "this", "true", "false", "nullptr", "NULL", "try",
        "catch", "throw", "throws", "sizeof", "register", "operator", "friend", "explicit", "mutable", "noexcept",
        "static_cast", "dynamic_cast", "reinterpret_cast", "const_cast", "co_await", "co_return", "co_yield",
        // Java, C#, JavaScript, TypeScript
        "import", "package", "interface", "extends", "implements", "function", "var", "let", "in", "of",
        "instanceof", "typeof", "async", "await", "yield", "super", "null", "undefined", "finally", "export",
        "from", "abstract", "synchronized", "native",
        // Swift, Kotlin, Go, Rust
        "func", "fn", "self", "Self", "is", "as", "guard", "defer", "where", "protocol", "extension", "init",
        "deinit", "fileprivate", "internal", "open", "some", "any", "nil", "impl", "trait", "pub", "mut",
        "match", "loop", "mod", "crate", "go", "chan", "select", "type", "val", "fun", "when", "object",
        "module", "lazy", "weak", "unowned", "inout", "repeat", "fallthrough", "elif", "def", "lambda",
    };
    return words;
}

const QSet<QString> &builtinTypes()
{
    static const QSet<QString> types = {
        "void", "bool", "char", "short", "int", "long", "float", "double", "signed", "unsigned", "auto",
        "size_t", "ssize_t", "int8_t", "int16_t", "int32_t", "int64_t", "uint8_t", "uint16_t", "uint32_t",
        "uint64_t", "wchar_t", "char8_t", "char16_t", "char32_t", "boolean", "byte", "string", "number",
        "i8", "i16", "i32", "i64", "u8", "u16", "u32", "u64", "f32", "f64", "usize", "isize", "str",
    };
    return types;
}

bool isIdentifierStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u'$';
}

bool isIdentifierPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

// Each branch of scanOne() must move m_position forward by at least one character, or run() would
// never end, and must pass on exactly the span it moves over, or text would be lost or doubled.
// The code is only viewed, so it must outlive the scanner.
class Scanner
{
public:
    Scanner(QStringView code, CodeOutputBuilder &builder) : m_code(code), m_builder(builder) {}

    void run()
    {
        while (m_position < m_code.size())
            scanOne();
    }

private:
    // Past the end this gives a null character, which is no letter, digit or sign, so lookahead
    // needs no bounds checks of its own.
    QChar at(qsizetype index) const { return index < m_code.size() ? m_code[index] : QChar(); }
    QChar current() const { return at(m_position); }
    QChar next() const { return at(m_position + 1); }

    qsizetype endOfLine(qsizetype from) const
    {
        const qsizetype end = m_code.indexOf(u'\n', from);
        return end < 0 ? m_code.size() : end;
    }

    // The first character after `from` that is no blank, or a null character.
    QChar nextSignificant(qsizetype from) const
    {
        // A line break stops the search, so a name whose parenthesis stands on the next line is
        // not taken for a call.
        while (from < m_code.size() && isBlank(m_code[from]) && m_code[from] != u'\n')
            ++from;
        return at(from);
    }

    void emitToken(qsizetype end, TokenType type, bool endsOperand)
    {
        m_builder.appendToken(m_code.sliced(m_position, end - m_position), type);
        finish(end, endsOperand);
    }

    void emitPlain(qsizetype end, bool endsOperand)
    {
        m_builder.appendPlainText(m_code.sliced(m_position, end - m_position));
        finish(end, endsOperand);
    }

    // Blanks do not come through here, because they must leave m_atLineStart set: an indented #if
    // still begins its line.
    void finish(qsizetype end, bool endsOperand)
    {
        m_position = end;
        m_atLineStart = false;
        m_previousEndsOperand = endsOperand;
    }

    void scanOne()
    {
        const QChar c = current();
        const bool afterDot = m_afterDot;
        const bool dotFollowsOperand = m_dotFollowsOperand;
        // The dot or arrow counts for the very next piece only: in "-> int" the blank uses it up,
        // and int is coloured as a type.
        m_afterDot = false;

        if (isBlank(c)) {
            qsizetype end = m_position;
            bool lineBreak = false;
            while (end < m_code.size() && isBlank(m_code[end])) {
                lineBreak = lineBreak || m_code[end] == u'\n';
                ++end;
            }
            m_builder.appendWhitespace(m_code.sliced(m_position, end - m_position));
            m_position = end;
            m_atLineStart = m_atLineStart || lineBreak;
            // In f(a.b) the b is a property, but in f(a .b) the blank parts the dot from its
            // operand and b is a dot access.
            m_previousEndsOperand = false;
            return;
        }
        // Must come before the other branches: the directive takes its whole line, with any string
        // or comment in it.
        if (c == u'#' && m_atLineStart && next().isLetter())
            return emitToken(endOfLine(m_position), {TokenKind::Preprocessing, {}}, false);
        if (c == u'/' && next() == u'/')
            return emitToken(endOfLine(m_position), {TokenKind::Comment, {}}, false);
        if (c == u'/' && next() == u'*') {
            // The search starts behind the opening, so that its star cannot also serve as the
            // closing one. An unclosed comment takes the rest of the code.
            const qsizetype close = m_code.indexOf(u"*/", m_position + 2);
            return emitToken(close < 0 ? m_code.size() : close + 2, {TokenKind::Comment, {}}, false);
        }
        if (c == u'"' || c == u'\'' || c == u'`')
            return emitToken(endOfString(c), {TokenKind::String, {}}, true);
        // A leading dot starts a number in "= .5", but in t.0 it follows an operand and is left to
        // the dot branch below.
        if (c.isDigit() || (c == u'.' && next().isDigit() && !m_previousEndsOperand))
            return emitToken(endOfNumber(), {TokenKind::Number, {}}, true);
        if (isIdentifierStart(c))
            return scanIdentifier(afterDot, dotFollowsOperand);
        if (c == u'@' && isIdentifierStart(next())) {
            qsizetype end = m_position + 1;
            while (end < m_code.size() && isIdentifierPart(m_code[end]))
                ++end;
            return emitToken(end, TokenType::custom(QStringLiteral("attribute")), false);
        }
        if (c == u'.' || (c == u'-' && next() == u'>')) {
            // Read before emitPlain(), which resets m_previousEndsOperand.
            const bool followsOperand = m_previousEndsOperand;
            emitPlain(m_position + (c == u'.' ? 1 : 2), false);
            m_afterDot = true;
            m_dotFollowsOperand = followsOperand;
            return;
        }
        // A closing bracket ends an operand, so in f(x).y the y is a property.
        emitPlain(m_position + 1, c == u')' || c == u']');
    }

    // Returns the position after the closing quote. A backslash takes the next character with it,
    // whatever it is: in "a\"b" the scan goes from index 2 to 4, past the escaped quote, and
    // returns 6.
    qsizetype endOfString(QChar quote) const
    {
        qsizetype end = m_position + 1;
        while (end < m_code.size()) {
            const QChar c = m_code[end];
            if (c == u'\\') {
                end += 2;
                continue;
            }
            if (c == quote)
                return end + 1;
            if (c == u'\n' && quote != u'`')
                return end; // an unterminated literal ends with its line
            ++end;
        }
        // A backslash as the last character moves end beyond the code, so the size is returned and
        // not end.
        return m_code.size();
    }

    // For 1.5e-3f the steps are the digit 1, the fraction .5, the sign and digit of e-3 and the
    // suffix f, seven characters in all. In 0x1F the F is already taken as a digit, before
    // suffixes are looked at.
    qsizetype endOfNumber() const
    {
        qsizetype end = m_position;
        auto digits = [&](auto accepts) {
            while (end < m_code.size() && (accepts(m_code[end]) || m_code[end] == u'_'))
                ++end;
        };
        const auto decimal = [](QChar c) { return c.isDigit(); };
        if (current() == u'0' && (next() == u'x' || next() == u'X' || next() == u'b' || next() == u'B')) {
            end += 2;
            digits([](QChar c) { return c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f'); });
        } else {
            digits(decimal);
            // The dot belongs to the number only when a digit follows, so 1.max() stops after the
            // 1.
            if (at(end) == u'.' && at(end + 1).isDigit()) {
                ++end;
                digits(decimal);
            }
            if ((at(end) == u'e' || at(end) == u'E')
                && (at(end + 1).isDigit() || ((at(end + 1) == u'+' || at(end + 1) == u'-') && at(end + 2).isDigit()))) {
                end += at(end + 1).isDigit() ? 1 : 2;
                digits(decimal);
            }
        }
        while (end < m_code.size() && QStringView(u"uUlLfFdD").contains(m_code[end]))
            ++end;
        return end;
    }

    // The order of the tests decides the colour. After a dot no word is a keyword, so x.default is
    // a property; keywords come before calls, so "if (" stays a keyword; and types come before
    // calls, so a capitalised name with a parenthesis is a type.
    void scanIdentifier(bool afterDot, bool dotFollowsOperand)
    {
        qsizetype end = m_position;
        while (end < m_code.size() && isIdentifierPart(m_code[end]))
            ++end;
        const QString word = m_code.sliced(m_position, end - m_position).toString();
        const bool isCall = nextSignificant(end) == u'(';
        if (afterDot) {
            if (isCall)
                return emitToken(end, {TokenKind::Call, {}}, true);
            return emitToken(end, {dotFollowsOperand ? TokenKind::Property : TokenKind::DotAccess, {}}, true);
        }
        // Of the keywords only this and self stand for a value, so this.x gives a property while
        // "return.x" would give a dot access.
        if (keywords().contains(word))
            return emitToken(end, {TokenKind::Keyword, {}}, word == u"this" || word == u"self");
        if (builtinTypes().contains(word) || word[0].isUpper())
            return emitToken(end, {TokenKind::Type, {}}, true);
        if (isCall)
            return emitToken(end, {TokenKind::Call, {}}, true);
        emitPlain(end, true);
    }

    QStringView m_code;
    CodeOutputBuilder &m_builder;
    qsizetype m_position = 0;
    bool m_atLineStart = true;
    bool m_previousEndsOperand = false;
    bool m_afterDot = false;
    bool m_dotFollowsOperand = false;
};

} // namespace

// The scanner lives for one call, so no context carries over from one piece of code to the next.
// Empty code reaches the builder with no call at all.
void CodeGrammar::tokenize(QStringView code, CodeOutputBuilder &builder)
{
    Scanner(code, builder).run();
}
