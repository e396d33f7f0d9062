// Decodes any bytes as one response record: it either reads whole or fails with a DecodingError.
// Records that can be written must read back from what they write.
#include "model/CaptureResponse.h"
#include "model/DecodingError.h"
#include "model/IntegrationSpecsResponse.h"
#include "model/JsonWriter.h"
#include "model/PostRawUploadResponse.h"
#include "model/PostThreadWithToolsResponse.h"

#include <cstdlib>

namespace {

template <typename Record>
void decodeAndRewrite(const QByteArray &json)
{
    Record record;
    try {
        record = Record::fromJson(json);
    } catch (const DecodingError &) {
        return;
    }
    if constexpr (requires(JsonWriter &writer) { record.encode(writer); }) {
        JsonWriter writer;
        record.encode(writer);
        JsonWriter again;
        Record::fromJson(writer.data()).encode(again);
        if (again.data() != writer.data())
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char *>(data), qsizetype(size));
#if defined(FUZZ_INTEGRATIONSPECS)
    decodeAndRewrite<IntegrationSpecsResponse>(json);
#elif defined(FUZZ_RAWUPLOAD)
    decodeAndRewrite<PostRawUploadResponse>(json);
#elif defined(FUZZ_TOOLSRESPONSE)
    decodeAndRewrite<PostThreadWithToolsResponse>(json);
#elif defined(FUZZ_CAPTURERESPONSE)
    decodeAndRewrite<CaptureResponse>(json);
#endif
    return 0;
}
