// Decodes any bytes as a JSONValue; whatever decodes must print compactly and read back equal.
#include "model/JSONValue.h"
#include "model/JsonDecoder.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char *>(data), qsizetype(size));
    JSONValue value;
    try {
        value = JsonDecoder::decodeDocument(json, &JSONValue::decode);
    } catch (const DecodingError &) {
        return 0;
    }
    const QString compact = value.compactJSONString();
    (void)value.displayString();
    const JSONValue reread = JsonDecoder::decodeDocument(compact.toUtf8(), &JSONValue::decode);
    if (!(reread == value) || qHash(reread) != qHash(value) || reread.compactJSONString() != compact)
        std::abort();
    return 0;
}
