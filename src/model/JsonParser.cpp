/*
 * Reads a JSON text in one forward pass by recursive descent, appending one node for each value or
 * member name. All methods share one cursor: value() looks at the byte under it and hands over to
 * the method for that kind, which leaves the cursor just past what it read. Containers call
 * value() again for their contents and fill in their counts once closed. The first error throws
 * through fail(), so a partial node array is never returned.
 */
#include "model/JsonParser.h"

#include "model/DecodingError.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace {

bool isDigit(char character)
{
    return character >= '0' && character <= '9';
}

bool isHexDigit(char character)
{
    return isDigit(character) || (character >= 'a' && character <= 'f') || (character >= 'A' && character <= 'F');
}

// Bytes that end the plain run of a string: the closing quotation mark, a backslash, control
// characters and the lead bytes of UTF-8 sequences.
constexpr std::array<bool, 256> stringSpecials = [] {
    std::array<bool, 256> specials{};
    for (size_t byte = 0; byte < specials.size(); ++byte)
        specials[byte] = byte < 0x20 || byte == '"' || byte == '\\' || byte >= 0x80;
    return specials;
}();

// The digits of a number's text, its integer and fraction digits read as one run.
struct Digits
{
    const char *integer;
    qsizetype integerLength;
    const char *fraction;
    qsizetype fractionLength;

    qsizetype length() const { return integerLength + fractionLength; }
    // The index must be below length(). When there is no fraction its pointer may be null, but
    // such an index then stays inside the integer digits.
    char at(qsizetype index) const { return index < integerLength ? integer[index] : fraction[index - integerLength]; }
};

// The value of a number's text when it is integral and within the signed 64-bit range, computed
// from the digits so that none is lost to a double on the way.
std::optional<qint64> integralValue(bool negative, const Digits &digits, qint64 exponent)
{
    // Zeros at both ends are set aside so that only significant digits count against the range.
    // For 12.50e1 the digits are 1250, first is 0, last is 2 and scale is 1 - 2 + 1 = 0, which
    // leaves 125.
    qsizetype first = 0;
    while (first < digits.length() && digits.at(first) == '0')
        ++first;
    if (first == digits.length())
        return 0; // every zero, -0 and 0e99 included
    qsizetype last = digits.length() - 1;
    // This needs no lower bound: the check above proved that a nonzero digit exists.
    while (digits.at(last) == '0')
        --last;
    // value = significant digits * 10^scale
    const qint64 scale = exponent - digits.fractionLength + (digits.length() - 1 - last);
    const qsizetype significant = last - first + 1;
    // Checked before any arithmetic, this keeps a huge exponent such as 1e999999 from running the
    // loops below, and holds the magnitude to 19 digits, which a quint64 can take.
    if (scale < 0 || significant + scale > std::numeric_limits<qint64>::digits10 + 1)
        return std::nullopt; // a fraction, or at least 10^19
    quint64 magnitude = 0; // below 10^19, so it fits
    for (qsizetype index = first; index <= last; ++index)
        magnitude = magnitude * 10 + quint64(digits.at(index) - '0');
    for (qint64 power = 0; power < scale; ++power)
        magnitude *= 10;
    // The negative range reaches one further: 9223372036854775808 fits only with a minus sign.
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    if (magnitude > limit)
        return std::nullopt;
    // The negation is done unsigned because the magnitude 2^63 has no positive qint64 to negate.
    return negative ? qint64(0 - magnitude) : qint64(magnitude);
}

} // namespace

std::vector<JsonNode> JsonParser::parse(const QByteArray &json)
{
    JsonParser parser(json);
    parser.value(0);
    // value() stops right after the top-level value, so a final newline has to be skipped before
    // the end is tested.
    parser.skipWhiteSpace();
    if (!parser.atEnd())
        parser.fail("garbage at the end of the document");
    // A member is not moved implicitly on return; without the move the whole array would be
    // copied.
    return std::move(parser.m_nodes);
}

JsonParser::JsonParser(const QByteArray &json)
    : m_begin(json.constData())
    , m_cursor(m_begin)
    , m_end(m_begin + json.size())
{
    // A starting guess of one node per 16 bytes, so 160 bytes reserve 11. Denser texts still make
    // the vector grow, which moves the nodes.
    m_nodes.reserve(size_t(json.size() / 16 + 1));
}

// depth: the containers around this value.
void JsonParser::value(int depth)
{
    skipWhiteSpace();
    if (atEnd())
        fail("a value is missing");
    switch (*m_cursor) {
    case '[':
        array(depth);
        return;
    case '{':
        object(depth);
        return;
    case '"':
        string();
        return;
    case 't':
        literal("true");
        // The node is added only after literal() has accepted the whole word.
        m_nodes.emplace_back().m_type = JsonNode::Type::Bool;
        m_nodes.back().m_boolean = true;
        return;
    case 'f':
        literal("false");
        m_nodes.emplace_back().m_type = JsonNode::Type::Bool;
        m_nodes.back().m_boolean = false;
        return;
    case 'n':
        literal("null");
        m_nodes.emplace_back();
        return;
    default:
        // Any other byte goes to number(), which rejects one that starts no number as an illegal
        // value.
        number();
        return;
    }
}

void JsonParser::array(int depth)
{
    // The container is kept as an index, not a reference, because adding the elements can
    // reallocate m_nodes.
    const size_t index = openContainer(JsonNode::Type::Array, depth);
    qsizetype count = 0;
    skipWhiteSpace();
    // Only here may the closing bracket stand in place of an element. After a comma the loop calls
    // value() again, so [1,] fails there.
    if (!atEnd() && *m_cursor == ']') {
        ++m_cursor;
    } else {
        while (true) {
            value(depth + 1);
            ++count;
            skipWhiteSpace();
            if (atEnd())
                fail("unterminated array");
            const char separator = *m_cursor++;
            if (separator == ']')
                break;
            if (separator != ',')
                fail("missing value separator");
        }
    }
    m_nodes[index].m_size = count;
    // Everything added since the opening bracket belongs to this array: [1,[2]] gives it a size of
    // 2 and a span of 4.
    m_nodes[index].m_span = qsizetype(m_nodes.size() - index);
}

void JsonParser::object(int depth)
{
    const size_t index = openContainer(JsonNode::Type::Object, depth);
    qsizetype count = 0;
    skipWhiteSpace();
    if (!atEnd() && *m_cursor == '}') {
        ++m_cursor;
    } else {
        while (true) {
            skipWhiteSpace();
            // This runs again after each comma, so {"a":1,} fails here on the closing brace.
            if (atEnd() || *m_cursor != '"')
                fail("a member name must be a string");
            // The name becomes an ordinary string node directly before its value's nodes.
            string();
            skipWhiteSpace();
            if (atEnd() || *m_cursor != ':')
                fail("missing name separator");
            ++m_cursor;
            value(depth + 1);
            ++count;
            skipWhiteSpace();
            if (atEnd())
                fail("unterminated object");
            const char separator = *m_cursor++;
            if (separator == '}')
                break;
            if (separator != ',')
                fail("missing value separator");
        }
    }
    // Names add to the span but not to the size: {"a":[1,2]} has size 1 and span 5, for the
    // object, the name, the array and two numbers.
    m_nodes[index].m_size = count;
    m_nodes[index].m_span = qsizetype(m_nodes.size() - index);
}

// Adds the container's node, at the opening bracket, and returns where it stands.
size_t JsonParser::openContainer(JsonNode::Type type, int depth)
{
    // The top-level container has depth 0 and each level adds one, so 1024 nested containers pass
    // and the next one fails. This also bounds the recursion.
    if (depth == maximumDepth)
        fail("too deeply nested");
    ++m_cursor;
    m_nodes.emplace_back().m_type = type;
    return m_nodes.size() - 1;
}

void JsonParser::string()
{
    // The reference stays valid to the end of the method because neither escape() nor
    // utf8Sequence() adds a node.
    JsonNode &node = m_nodes.emplace_back();
    node.m_type = JsonNode::Type::String;
    const char *const text = ++m_cursor;
    while (true) {
        // The cast matters where char is signed: a byte from 0x80 on would otherwise index the
        // table with a negative number.
        while (!atEnd() && !stringSpecials[static_cast<unsigned char>(*m_cursor)])
            ++m_cursor;
        if (atEnd())
            fail("unterminated string");
        const auto byte = static_cast<unsigned char>(*m_cursor);
        if (byte == '"')
            break;
        if (byte < 0x20)
            fail("a control character in a string");
        if (byte == '\\')
            escape(node);
        else
            utf8Sequence();
    }
    // The bytes are not copied or unescaped here. The node points at the raw text, and m_escaped
    // records whether it holds escapes.
    node.m_text = text;
    node.m_size = m_cursor - text;
    ++m_cursor;
}

void JsonParser::escape(JsonNode &node)
{
    node.m_escaped = true;
    // The cursor is on the backslash, so two bytes must remain before the next one is read.
    if (m_end - m_cursor < 2)
        fail("unterminated string");
    switch (m_cursor[1]) {
    case '"':
    case '\\':
    case '/':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
        // Stepping over both bytes keeps an escaped quotation mark from ending the string.
        m_cursor += 2;
        return;
    case 'u':
        // Six bytes cover the backslash, the u and four hex digits. Each such escape is checked
        // alone, without pairing surrogates.
        if (m_end - m_cursor < 6 || !std::all_of(m_cursor + 2, m_cursor + 6, isHexDigit))
            fail("invalid escape sequence");
        m_cursor += 6;
        return;
    default:
        fail("invalid escape sequence");
    }
}

// One multi-byte UTF-8 sequence: no overlong form, no surrogate, nothing above U+10FFFF.
void JsonParser::utf8Sequence()
{
    const auto lead = static_cast<unsigned char>(*m_cursor);
    qsizetype length = 0;
    // The limits for the second byte narrow after four leads: E0 9F BF would be an overlong
    // U+07FF, ED A0 80 the surrogate U+D800, F0 8F BF BF an overlong U+FFFF, and F4 90 80 80 would
    // be U+110000.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        fail("invalid UTF-8 in a string");
    }
    // The length is tested before the later bytes are read, and the cursor stays on the lead byte
    // until the end, so errors report where the sequence starts.
    if (m_end - m_cursor < length)
        fail("invalid UTF-8 in a string");
    const auto second = static_cast<unsigned char>(m_cursor[1]);
    if (second < low || second > high)
        fail("invalid UTF-8 in a string");
    for (qsizetype index = 2; index < length; ++index) {
        if ((static_cast<unsigned char>(m_cursor[index]) & 0xC0) != 0x80)
            fail("invalid UTF-8 in a string");
    }
    m_cursor += length;
}

// -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
void JsonParser::number()
{
    const char *const start = m_cursor;
    const bool negative = *m_cursor == '-';
    if (negative)
        ++m_cursor;
    if (atEnd() || !isDigit(*m_cursor))
        fail(negative ? "illegal number" : "illegal value");
    Digits digits{m_cursor, 0, nullptr, 0};
    // A leading zero is the whole integer part. In 012 the scan stops after the 0, and the caller
    // then fails on the 1.
    if (*m_cursor++ != '0')
        skipDigits();
    digits.integerLength = m_cursor - digits.integer;
    if (!atEnd() && *m_cursor == '.') {
        digits.fraction = ++m_cursor;
        skipDigits();
        digits.fractionLength = m_cursor - digits.fraction;
        if (digits.fractionLength == 0)
            fail("illegal number");
    }
    qint64 exponent = 0;
    if (!atEnd() && (*m_cursor == 'e' || *m_cursor == 'E')) {
        ++m_cursor;
        const bool negativeExponent = !atEnd() && *m_cursor == '-';
        if (!atEnd() && (*m_cursor == '+' || *m_cursor == '-'))
            ++m_cursor;
        const char *const exponentDigits = m_cursor;
        // Past 10^12 the exact exponent no longer matters: no text holds that many digits.
        constexpr qint64 exponentLimit = 1'000'000'000'000;
        // Capping at every step also keeps the sum from overflowing, however many exponent digits
        // follow.
        for (; !atEnd() && isDigit(*m_cursor); ++m_cursor)
            exponent = std::min(exponent * 10 + (*m_cursor - '0'), exponentLimit);
        if (m_cursor == exponentDigits)
            fail("illegal number");
        if (negativeExponent)
            exponent = -exponent;
    }

    JsonNode &node = m_nodes.emplace_back();
    // The exact integer route is tried first; a fraction such as 1.5 or a value beyond 64 bits
    // falls through to the double.
    if (const std::optional<qint64> integral = integralValue(negative, digits, exponent)) {
        node.m_type = JsonNode::Type::Integer;
        node.m_integer = *integral;
        return;
    }
    // The same conversion as Qt's parser: correctly rounded, and failing when the value overflows
    // or underflows to zero.
    bool converted = false;
    // fromRawData wraps the parsed bytes without copying them, so the view is used only within
    // this statement.
    const double value = QByteArray::fromRawData(start, m_cursor - start).toDouble(&converted);
    if (!converted || !std::isfinite(value))
        fail("number out of range");
    node.m_type = JsonNode::Type::Double;
    node.m_double = value;
}

void JsonParser::literal(std::string_view word)
{
    // Only the word itself is compared. In truex the x is left for the caller, which finds it
    // where a separator or the end belongs.
    if (m_end - m_cursor < qsizetype(word.size()) || std::memcmp(m_cursor, word.data(), word.size()) != 0)
        fail("illegal value");
    m_cursor += word.size();
}

void JsonParser::skipWhiteSpace()
{
    while (!atEnd() && (*m_cursor == ' ' || *m_cursor == '\n' || *m_cursor == '\r' || *m_cursor == '\t'))
        ++m_cursor;
}

void JsonParser::skipDigits()
{
    while (!atEnd() && isDigit(*m_cursor))
        ++m_cursor;
}

// The offset counts from zero and is wherever the cursor stands at the call. A reason must not
// contain a % marker, since the second arg() also scans the inserted text.
void JsonParser::fail(const char *reason) const
{
    throw DecodingError(DecodingError::Kind::DataCorrupted, {},
                        QStringLiteral("The given data was not valid JSON (%1 at byte %2)")
                            .arg(QLatin1StringView(reason))
                            .arg(m_cursor - m_begin));
}
