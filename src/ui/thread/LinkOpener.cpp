#include "ui/thread/LinkOpener.h"

#include <QDesktopServices>

bool LinkOpener::isOpenable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https" || scheme == u"mailto");
}

bool LinkOpener::open(const QString &link)
{
    const QUrl url(link);
    return isOpenable(url) && QDesktopServices::openUrl(url);
}
