#include "model/JsonDecoder.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

const char *describeType(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return "null";
    case QJsonValue::Bool:
        return "a Boolean";
    case QJsonValue::Double:
        return "a number";
    case QJsonValue::String:
        return "a string";
    case QJsonValue::Array:
        return "an array";
    case QJsonValue::Object:
        return "a dictionary";
    case QJsonValue::Undefined:
        break;
    }
    return "nothing";
}

bool isDigit(char character)
{
    return character >= '0' && character <= '9';
}

bool isHexDigit(char character)
{
    return isDigit(character) || (character >= 'a' && character <= 'f') || (character >= 'A' && character <= 'F');
}

bool isWhiteSpace(char character)
{
    return character == ' ' || character == '\t' || character == '\n' || character == '\r';
}

// Qt's parser tolerates what JSON forbids: numbers such as ".5", "01" or "1." (some read differently
// from one call to the next), unknown escapes read as the letter, a backslash before any byte, and
// raw control characters in strings. So the whole text is checked against the JSON grammar first.
class StrictSyntax
{
public:
    explicit StrictSyntax(const QByteArray &json) : m_cursor(json.constData()), m_end(m_cursor + json.size()) {}

    bool holds()
    {
        // Brackets still open, innermost last: '{' or '['.
        std::vector<char> open;
        skipWhiteSpace();
        while (true) {
            if (!value(open))
                return false;
            // After a value: close containers, or go on to the next element or member.
            while (true) {
                skipWhiteSpace();
                if (open.empty())
                    return m_cursor == m_end;
                if (m_cursor == m_end)
                    return false;
                const char character = *m_cursor++;
                if (character == ',') {
                    skipWhiteSpace();
                    if (open.back() == '{' && !member())
                        return false;
                    break;
                }
                if (character != (open.back() == '{' ? '}' : ']'))
                    return false;
                open.pop_back();
            }
        }
    }

private:
    // A value; an opened container leaves its first element or member to the caller's loop.
    bool value(std::vector<char> &open)
    {
        while (true) {
            if (m_cursor == m_end)
                return false;
            const char character = *m_cursor;
            if (character == '[' || character == '{') {
                ++m_cursor;
                skipWhiteSpace();
                const char close = character == '[' ? ']' : '}';
                if (m_cursor != m_end && *m_cursor == close) {
                    ++m_cursor;
                    return true;
                }
                open.push_back(character);
                if (character == '{' && !member())
                    return false;
                continue;
            }
            if (character == '"')
                return string();
            if (character == '-' || isDigit(character))
                return number();
            return literal("true") || literal("false") || literal("null");
        }
    }

    // A member's name and colon, up to its value.
    bool member()
    {
        if (m_cursor == m_end || *m_cursor != '"' || !string())
            return false;
        skipWhiteSpace();
        if (m_cursor == m_end || *m_cursor != ':')
            return false;
        ++m_cursor;
        skipWhiteSpace();
        return true;
    }

    bool literal(std::string_view word)
    {
        if (size_t(m_end - m_cursor) < word.size() || std::memcmp(m_cursor, word.data(), word.size()) != 0)
            return false;
        m_cursor += word.size();
        return true;
    }

    // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
    bool number()
    {
        if (*m_cursor == '-')
            ++m_cursor;
        if (m_cursor == m_end || !isDigit(*m_cursor))
            return false;
        if (*m_cursor++ != '0')
            skipDigits();
        if (m_cursor != m_end && *m_cursor == '.') {
            ++m_cursor;
            if (!digits())
                return false;
        }
        if (m_cursor != m_end && (*m_cursor == 'e' || *m_cursor == 'E')) {
            ++m_cursor;
            if (m_cursor != m_end && (*m_cursor == '+' || *m_cursor == '-'))
                ++m_cursor;
            if (!digits())
                return false;
        }
        return true;
    }

    bool digits()
    {
        const char *const first = m_cursor;
        skipDigits();
        return m_cursor != first;
    }

    void skipDigits()
    {
        while (m_cursor != m_end && isDigit(*m_cursor))
            ++m_cursor;
    }

    // A string from its opening quotation mark: no raw control character, only JSON's escapes,
    // and well-formed UTF-8 (lone surrogates written as \u escapes are kept, as before).
    bool string()
    {
        ++m_cursor;
        while (m_cursor != m_end) {
            const auto byte = static_cast<unsigned char>(*m_cursor);
            if (byte == '"') {
                ++m_cursor;
                return true;
            }
            if (byte < 0x20)
                return false;
            if (byte == '\\') {
                if (!escape())
                    return false;
            } else if (byte < 0x80) {
                ++m_cursor;
            } else if (!utf8Sequence()) {
                return false;
            }
        }
        return false;
    }

    bool escape()
    {
        if (m_end - m_cursor < 2)
            return false;
        switch (m_cursor[1]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            m_cursor += 2;
            return true;
        case 'u':
            if (m_end - m_cursor < 6 || !std::all_of(m_cursor + 2, m_cursor + 6, isHexDigit))
                return false;
            m_cursor += 6;
            return true;
        default:
            return false;
        }
    }

    // One multi-byte UTF-8 sequence: no overlong form, no surrogate, nothing above U+10FFFF.
    bool utf8Sequence()
    {
        const auto lead = static_cast<unsigned char>(*m_cursor);
        int length = 0;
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
            return false;
        }
        if (m_end - m_cursor < length)
            return false;
        const auto second = static_cast<unsigned char>(m_cursor[1]);
        if (second < low || second > high)
            return false;
        for (int index = 2; index < length; ++index) {
            if ((static_cast<unsigned char>(m_cursor[index]) & 0xC0) != 0x80)
                return false;
        }
        m_cursor += length;
        return true;
    }

    void skipWhiteSpace()
    {
        while (m_cursor != m_end && isWhiteSpace(*m_cursor))
            ++m_cursor;
    }

    const char *m_cursor;
    const char *const m_end;
};

bool startsWithContainer(const QByteArray &json)
{
    for (const char character : json) {
        if (isWhiteSpace(character))
            continue;
        return character == '{' || character == '[';
    }
    return false;
}

} // namespace

QJsonValue JsonDecoder::parse(const QByteArray &json)
{
    // Qt's parser takes only an object or an array at the top level; any other value is read as
    // the single element of an array around it.
    const bool container = startsWithContainer(json);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(container ? json : '[' + json + ']', &error);
    const auto corrupted = [&error] {
        const JsonDecoder decoder;
        decoder.fail(DecodingError::Kind::DataCorrupted,
                     QStringLiteral("The given data was not valid JSON (%1)").arg(error.errorString()));
    };
    if (error.error != QJsonParseError::NoError)
        corrupted();
    if (!StrictSyntax(json).holds()) {
        error.error = QJsonParseError::IllegalValue;
        corrupted();
    }
    if (document.isObject())
        return document.object();
    const QJsonArray array = document.array();
    if (container)
        return array;
    if (array.size() != 1) {
        error.error = QJsonParseError::IllegalValue;
        corrupted();
    }
    return array.first();
}

const QJsonValue &JsonDecoder::checked(const QJsonValue &value, QJsonValue::Type type, const char *expected) const
{
    if (value.type() != type) {
        if (value.isNull())
            fail(DecodingError::Kind::ValueNotFound,
                 QStringLiteral("Expected %1 but found null instead").arg(QLatin1StringView(expected)));
        failTypeMismatch(expected, value);
    }
    return value;
}

QJsonObject JsonDecoder::object(const QJsonValue &value)
{
    return checked(value, QJsonValue::Object, "a dictionary").toObject();
}

QString JsonDecoder::string(const QJsonValue &value)
{
    return checked(value, QJsonValue::String, "a string").toString();
}

bool JsonDecoder::boolean(const QJsonValue &value)
{
    return checked(value, QJsonValue::Bool, "a Boolean").toBool();
}

QUrl JsonDecoder::url(const QJsonValue &value)
{
    const QString text = string(value);
    QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        fail(DecodingError::Kind::DataCorrupted, QStringLiteral("Invalid URL string"));
    return url;
}

void JsonDecoder::fail(DecodingError::Kind kind, const QString &debugDescription) const
{
    throw DecodingError(kind, codingPath(), debugDescription);
}

void JsonDecoder::failTypeMismatch(const char *expected, const QJsonValue &found) const
{
    fail(DecodingError::Kind::TypeMismatch, QStringLiteral("Expected to decode %1 but found %2 instead")
                                                 .arg(QLatin1StringView(expected), QLatin1StringView(describeType(found))));
}

QStringList JsonDecoder::codingPath() const
{
    QStringList path;
    path.reserve(qsizetype(m_path.size()));
    for (const PathComponent &component : m_path) {
        if (component.index >= 0)
            path.append(QStringLiteral("Index %1").arg(component.index));
        else if (!component.literal.isEmpty())
            path.append(component.literal);
        else
            path.append(component.name);
    }
    return path;
}
