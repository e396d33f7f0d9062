#include "model/JsonDecoder.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cstring>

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

// Qt's parser takes numbers that JSON does not allow (".5", "-.22", "01", "1.") and reads some of
// them differently from one call to the next, so numbers are checked against the JSON grammar first:
// -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
bool numbersAreWellFormed(const QByteArray &json)
{
    const char *cursor = json.constData();
    const char *const end = cursor + json.size();
    while (cursor != end) {
        const char character = *cursor;
        if (character == '"') {
            // Skip the string: find each quotation mark fast and keep the first one not escaped.
            const char *quote = cursor;
            do {
                quote = static_cast<const char *>(std::memchr(quote + 1, '"', size_t(end - quote - 1)));
                if (!quote)
                    return true; // the parser has already accepted the text, so this cannot happen
                const char *backslashes = quote;
                while (*(backslashes - 1) == '\\')
                    --backslashes;
                if ((quote - backslashes) % 2 == 0)
                    break;
            } while (true);
            cursor = quote + 1;
            continue;
        }
        if (character != '-' && character != '.' && !isDigit(character)) {
            ++cursor;
            continue;
        }
        if (*cursor == '-')
            ++cursor;
        if (cursor == end || !isDigit(*cursor))
            return false;
        if (*cursor++ != '0') {
            while (cursor != end && isDigit(*cursor))
                ++cursor;
        }
        if (cursor != end && *cursor == '.') {
            ++cursor;
            if (cursor == end || !isDigit(*cursor))
                return false;
            while (cursor != end && isDigit(*cursor))
                ++cursor;
        }
        if (cursor != end && (*cursor == 'e' || *cursor == 'E')) {
            ++cursor;
            if (cursor != end && (*cursor == '+' || *cursor == '-'))
                ++cursor;
            if (cursor == end || !isDigit(*cursor))
                return false;
            while (cursor != end && isDigit(*cursor))
                ++cursor;
        }
        if (cursor != end && (isDigit(*cursor) || *cursor == '.'))
            return false;
    }
    return true;
}

bool startsWithContainer(const QByteArray &json)
{
    for (const char character : json) {
        if (character == ' ' || character == '\t' || character == '\n' || character == '\r')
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
    if (!numbersAreWellFormed(json)) {
        error.error = QJsonParseError::IllegalNumber;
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
