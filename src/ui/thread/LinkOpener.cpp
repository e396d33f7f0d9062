/*
 * Hands a link to the platform's opener if its scheme is allowed; false means a refused link, no
 * opener or an opener that failed.
 */
#include "ui/thread/LinkOpener.h"

#include "base/PlatformService.h"
#include "platform/workspace/UrlOpener.h"

bool LinkOpener::isOpenable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https" || scheme == u"mailto");
}

bool LinkOpener::open(const QString &link)
{
    const QUrl url(link);
    UrlOpener *opener = PlatformService<UrlOpener>::get();
    return isOpenable(url) && opener && opener->openUrl(url);
}
