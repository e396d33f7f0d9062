// Decodes any bytes as a JSONValue; whatever decodes must read the same through Qt's parser, which
// takes every JSON text (and more besides), and must print compactly and read back equal. A double
// with an integral value (from 1.0000000000000000001, say) prints without a fraction and reads back
// as the integer of that value; from then on the text reads back exactly.
#include "model/JSONValue.h"
#include "model/JsonDecoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdlib>

namespace {

bool sameAsQt(const JSONValue &value, const QJsonValue &qt)
{
    switch (value.kind()) {
    case JSONValue::Kind::String:
        return qt.isString() && qt.toString() == value.string();
    case JSONValue::Kind::Integer:
        // Qt keeps integers that it reads as such and rounds the others to a double.
        return qt.isDouble() && (qt.toInteger() == value.integer() || qt.toDouble() == double(value.integer()));
    case JSONValue::Kind::Double:
        return qt.isDouble() && qt.toDouble() == value.doubleValue();
    case JSONValue::Kind::Bool:
        return qt.isBool() && qt.toBool() == value.boolean();
    case JSONValue::Kind::Null:
        return qt.isNull();
    case JSONValue::Kind::Array: {
        const QJsonArray elements = qt.toArray();
        if (!qt.isArray() || size_t(elements.size()) != value.array().size())
            return false;
        for (qsizetype index = 0; index < elements.size(); ++index) {
            if (!sameAsQt(value.array()[size_t(index)], elements.at(index)))
                return false;
        }
        return true;
    }
    case JSONValue::Kind::Object: {
        const QJsonObject members = qt.toObject();
        if (!qt.isObject())
            return false;
        // Canonically equivalent names are one member here and several in Qt's object.
        const bool sameNames = size_t(members.size()) == value.object().size();
        for (auto member = members.constBegin(); member != members.constEnd(); ++member) {
            const auto ours = value.object().find(member.key());
            if (ours == value.object().end())
                return false;
            if (sameNames && (ours->first != member.key() || !sameAsQt(ours->second, member.value())))
                return false;
        }
        return true;
    }
    }
    return false;
}

// Equal, except that a double with an integral value may have become the integer of that value.
bool sameAfterPrinting(const JSONValue &value, const JSONValue &reread)
{
    if (value.kind() == JSONValue::Kind::Double && reread.kind() == JSONValue::Kind::Integer)
        return double(reread.integer()) == value.doubleValue();
    if (value.kind() != reread.kind())
        return false;
    switch (value.kind()) {
    case JSONValue::Kind::Array:
        return std::equal(value.array().begin(), value.array().end(), reread.array().begin(), reread.array().end(), sameAfterPrinting);
    case JSONValue::Kind::Object:
        return std::equal(value.object().begin(), value.object().end(), reread.object().begin(), reread.object().end(),
                          [](const auto &a, const auto &b) { return a.first == b.first && sameAfterPrinting(a.second, b.second); });
    default:
        return value == reread;
    }
}

bool readsTheSameInQt(const QByteArray &json, const JSONValue &value)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (document.isObject() || document.isArray())
        return sameAsQt(value, document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()));
    // Qt's parser takes only an object or an array at the top level.
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + json + "]");
    return wrapped.array().size() == 1 && sameAsQt(value, wrapped.array().first());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char *>(data), qsizetype(size));
    JSONValue value;
    try {
        value = JsonDecoder::decodeDocument(json, &JSONValue::decode);
    } catch (const DecodingError &) {
        return 0;
    }
    if (!readsTheSameInQt(json, value))
        std::abort();
    (void)value.displayString();
    const JSONValue reread = JsonDecoder::decodeDocument(value.compactJSONString().toUtf8(), &JSONValue::decode);
    if (!sameAfterPrinting(value, reread))
        std::abort();
    const QString compact = reread.compactJSONString();
    const JSONValue again = JsonDecoder::decodeDocument(compact.toUtf8(), &JSONValue::decode);
    if (!(again == reread) || qHash(again) != qHash(reread) || again.compactJSONString() != compact)
        std::abort();
    return 0;
}
