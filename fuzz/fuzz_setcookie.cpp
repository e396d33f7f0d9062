// Any bytes as the Set-Cookie value of the auth exchange: a token found is a non-empty run of one
// header line, up to the next ";", that follows "accessToken=" there.
#include "server/AccountLinkText.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray setCookie(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QString> token = AccountLinkText::accessTokenFromSetCookie(setCookie);
    if (!token)
        return 0;
    if (token->isEmpty() || token->contains(u';') || token->contains(u'\n'))
        std::abort();
    bool found = false;
    for (const QByteArray &line : setCookie.split('\n'))
        found = found || QString::fromUtf8(line).contains(QStringLiteral("accessToken=") + *token);
    if (!found)
        std::abort();
    return 0;
}
