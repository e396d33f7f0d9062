/*
 * Builds JSON text by appending to one byte array, with calls that return the writer so they can
 * be chained. The only state besides the text is whether a comma is due before the next item: a
 * finished value or container sets it, an opening bracket or a key clears it. Nesting is not
 * tracked, so the caller must pair begin and end calls and write a key before each member's value.
 * Doubles are laid out by doubleText(), which needs no writer.
 */
#include "model/JsonWriter.h"

#include "model/EncodingError.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

// Expects a code point that is not a surrogate. U+00E9 takes the two-byte form: 0xC0 | 3 and 0x80
// | 0x29 give C3 A9.
void appendUtf8(QByteArray &output, char32_t codePoint)
{
    if (codePoint < 0x80) {
        output.append(char(codePoint));
    } else if (codePoint < 0x800) {
        output.append(char(0xC0 | (codePoint >> 6)));
        output.append(char(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        output.append(char(0xE0 | (codePoint >> 12)));
        output.append(char(0x80 | ((codePoint >> 6) & 0x3F)));
        output.append(char(0x80 | (codePoint & 0x3F)));
    } else {
        output.append(char(0xF0 | (codePoint >> 18)));
        output.append(char(0x80 | ((codePoint >> 12) & 0x3F)));
        output.append(char(0x80 | ((codePoint >> 6) & 0x3F)));
        output.append(char(0x80 | (codePoint & 0x3F)));
    }
}

} // namespace

JsonWriter::JsonWriter(NonFiniteDoubles nonFiniteDoubles)
    : m_nonFiniteDoubles(nonFiniteDoubles)
{
}

// Must run once before each value or key. In [1,2] the first call finds the flag cleared by the
// bracket and writes nothing; the second writes the comma.
void JsonWriter::separate()
{
    if (m_needsComma)
        m_output.append(',');
    m_needsComma = true;
}

JsonWriter &JsonWriter::beginObject()
{
    separate();
    m_output.append('{');
    m_needsComma = false;
    return *this;
}

JsonWriter &JsonWriter::endObject()
{
    m_output.append('}');
    // Set here as well as in separate(), because an empty object would otherwise leave the flag
    // cleared and the next sibling would lack its comma.
    m_needsComma = true;
    return *this;
}

JsonWriter &JsonWriter::beginArray()
{
    separate();
    m_output.append('[');
    m_needsComma = false;
    return *this;
}

JsonWriter &JsonWriter::endArray()
{
    m_output.append(']');
    m_needsComma = true;
    return *this;
}

JsonWriter &JsonWriter::key(QLatin1StringView name)
{
    // Member names written from literals are plain ASCII without characters that need escaping.
    separate();
    m_output.append('"').append(name.data(), name.size()).append("\":", 2);
    // separate() has just set the flag; left set, it would put a comma between the colon and the
    // value.
    m_needsComma = false;
    return *this;
}

JsonWriter &JsonWriter::key(QStringView name)
{
    // string() supplies the comma, the quotation marks and the escaping, so names of any content
    // can go through here.
    string(name);
    m_output.append(':');
    m_needsComma = false;
    return *this;
}

JsonWriter &JsonWriter::string(QStringView text)
{
    separate();
    m_output.append('"');
    appendEscaped(text);
    m_output.append('"');
    return *this;
}

JsonWriter &JsonWriter::stringArray(const QStringList &texts)
{
    beginArray();
    for (const QString &text : texts)
        string(text);
    return endArray();
}

// Walks UTF-16 units and adds no quotation marks. ASCII is handled unit by unit; the rest is
// joined into code points and written as UTF-8.
void JsonWriter::appendEscaped(QStringView text)
{
    const qsizetype length = text.size();
    const QChar *characters = text.data();
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t unit = characters[i].unicode();
        if (unit < 0x80) {
            switch (unit) {
            case '"': m_output.append("\\\"", 2); break;
            case '\\': m_output.append("\\\\", 2); break;
            case '/': m_output.append("\\/", 2); break;
            case '\b': m_output.append("\\b", 2); break;
            case '\f': m_output.append("\\f", 2); break;
            case '\n': m_output.append("\\n", 2); break;
            case '\r': m_output.append("\\r", 2); break;
            case '\t': m_output.append("\\t", 2); break;
            default:
                if (unit < 0x20) {
                    const char escape[] = {'\\', 'u', '0', '0', hexDigits[unit >> 4], hexDigits[unit & 0xF]};
                    m_output.append(escape, sizeof escape);
                } else {
                    m_output.append(char(unit));
                }
            }
            continue;
        }
        char32_t codePoint = unit;
        if (QChar::isHighSurrogate(unit) && i + 1 < length && characters[i + 1].isLowSurrogate()) {
            // The pair D83D DE00 becomes U+1F600, written as F0 9F 98 80. The extra increment
            // steps over the low half, which would otherwise be escaped as a lone surrogate.
            codePoint = QChar::surrogateToUcs4(unit, characters[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            // A lone surrogate has no UTF-8 form; the escape keeps it, so the text reads back the same.
            const char escape[] = {'\\', 'u', hexDigits[unit >> 12], hexDigits[(unit >> 8) & 0xF],
                                   hexDigits[(unit >> 4) & 0xF], hexDigits[unit & 0xF]};
            m_output.append(escape, sizeof escape);
            continue;
        }
        appendUtf8(m_output, codePoint);
    }
}

JsonWriter &JsonWriter::integer(qint64 value)
{
    separate();
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    m_output.append(digits, result.ptr - digits);
    return *this;
}

JsonWriter &JsonWriter::number(double value)
{
    // This comes before separate() because null() writes its own comma, and so that a throw leaves
    // the output unchanged.
    if (!std::isfinite(value)) {
        if (m_nonFiniteDoubles == NonFiniteDoubles::WriteNull)
            return null();
        throw EncodingError(QStringLiteral("Unable to encode the double %1 directly in JSON")
                                .arg(QString::fromLatin1(doubleText(value, true))));
    }
    separate();
    // A whole double such as 3.0 is written as 3, which JsonParser reads back as an integer node.
    m_output.append(doubleText(value, false));
    return *this;
}

JsonWriter &JsonWriter::boolean(bool value)
{
    separate();
    if (value)
        m_output.append("true", 4);
    else
        m_output.append("false", 5);
    return *this;
}

JsonWriter &JsonWriter::null()
{
    separate();
    m_output.append("null", 4);
    return *this;
}

QByteArray JsonWriter::doubleText(double value, bool keepWholeNumberFraction)
{
    if (std::isnan(value))
        return QByteArrayLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QByteArrayLiteral("-inf") : QByteArrayLiteral("inf");

    // The shortest round-trip digits in scientific form, e.g. "-1.2345e+02", then laid out again.
    char scientific[32];
    const auto converted = std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific);
    const char *cursor = scientific;
    const char *end = converted.ptr;
    const bool negative = *cursor == '-';
    if (negative)
        ++cursor;
    // The digits are gathered without sign or point: -1.2345e+02 gives 12345, with 2 as the
    // exponent.
    QByteArray digits;
    for (; cursor != end && *cursor != 'e'; ++cursor) {
        if (*cursor != '.')
            digits.append(*cursor);
    }
    // to_chars writes no terminator: read the exponent within the converted text only.
    const char *exponentText = cursor + 1;
    // from_chars accepts a minus sign but not a plus, so the plus is skipped first.
    if (exponentText != end && *exponentText == '+')
        ++exponentText;
    int exponent = 0;
    std::from_chars(exponentText, end, exponent);

    QByteArray text;
    if (negative)
        text.append('-');
    if (value != 0 && (exponent < -4 || exponent >= 16)) {
        text.append(digits[0]);
        if (digits.size() > 1)
            text.append('.').append(digits.constData() + 1, digits.size() - 1);
        text.append('e').append(exponent < 0 ? '-' : '+');
        const int magnitude = std::abs(exponent);
        // The exponent gets at least two digits: 1e16 is written as 1e+16 and 0.00000015 as
        // 1.5e-07.
        if (magnitude < 10)
            text.append('0');
        text.append(QByteArray::number(magnitude));
    } else if (exponent < 0) {
        // Zeros fill the gap after the point: for 0.00123 the exponent is -3, so two zeros precede
        // the digits 123.
        text.append("0.", 2).append(QByteArray(-exponent - 1, '0')).append(digits);
    } else {
        // An exponent of 3 means four digits before the point, so the digits 12 are padded to
        // 1200. With 12345 and an exponent of 2, the point goes after the third digit: 123.45.
        const qsizetype integerDigits = exponent + 1;
        if (digits.size() <= integerDigits) {
            text.append(digits).append(QByteArray(integerDigits - digits.size(), '0'));
            if (keepWholeNumberFraction)
                text.append(".0", 2);
        } else {
            text.append(digits.constData(), integerDigits).append('.').append(digits.constData() + integerDigits,
                                                                            digits.size() - integerDigits);
        }
    }
    return text;
}
