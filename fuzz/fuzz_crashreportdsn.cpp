// Any text as the crash-report DSN setting: it parses into a key and an events address on the
// same web host that carries no credentials, or it is refused.
#include "platform/reporting/linux/CrashReportDsn.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<CrashReportDsn> dsn = CrashReportDsn::parse(text);
    if (!dsn)
        return 0;
    const QUrl &store = dsn->storeUrl;
    if (dsn->publicKey.isEmpty() || !store.isValid() || (store.scheme() != u"https" && store.scheme() != u"http")
        || store.host().isEmpty() || !store.userInfo().isEmpty() || !store.path().endsWith(u"/store/")
        || store.host() != QUrl(text).host())
        std::abort();
    return 0;
}
