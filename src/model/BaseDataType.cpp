#include "model/BaseDataType.h"

#include "model/JsonDecoder.h"

#include <array>

namespace {

constexpr std::array<const char16_t *, 12> rawTexts = {
    u"string", u"longtext", u"integer", u"number", u"boolean", u"datetime",
    u"file", u"url", u"password", u"object", u"array", u"dynamic",
};

} // namespace

QString toRaw(BaseDataType type)
{
    return QString::fromUtf16(rawTexts[size_t(type)]);
}

std::optional<BaseDataType> baseDataTypeFromRaw(QStringView raw)
{
    for (size_t index = 0; index < rawTexts.size(); ++index) {
        if (raw == QStringView(rawTexts[index]))
            return BaseDataType(index);
    }
    return std::nullopt;
}

BaseDataType decodeBaseDataType(JsonDecoder &decoder, const JsonNode &json)
{
    const QString raw = decoder.string(json);
    const std::optional<BaseDataType> type = baseDataTypeFromRaw(raw);
    if (!type)
        decoder.fail(DecodingError::Kind::DataCorrupted,
                     QStringLiteral("Cannot initialize BaseDataType from invalid String value %1").arg(raw));
    return *type;
}
