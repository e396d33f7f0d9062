// Any bytes as the update feed: it is refused with a reason, or every build it lists has a version
// and a web address, and the newest of them is one of them.
#include "platform/desktop/linux/AppcastFeed.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto parsed = AppcastFeed::parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (const QString *error = std::get_if<QString>(&parsed)) {
        if (error->isEmpty())
            std::abort();
        return 0;
    }
    const QList<AvailableUpdate> &items = std::get<QList<AvailableUpdate>>(parsed);
    for (const AvailableUpdate &item : items) {
        const QUrl &url = item.downloadUrl;
        if (item.version.isEmpty() || (url.scheme() != u"https" && url.scheme() != u"http") || url.host().isEmpty())
            std::abort();
    }
    const AvailableUpdate *newest = AppcastFeed::newest(items);
    if (items.isEmpty() != (newest == nullptr))
        std::abort();
    for (const AvailableUpdate &item : items) {
        if (AppcastFeed::isNewer(item.version, newest->version))
            std::abort();
    }
    return 0;
}
