#include "platform/reporting/linux/CrashReportDsn.h"

std::optional<CrashReportDsn> CrashReportDsn::parse(const QString &dsn)
{
    const QUrl url(dsn, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http") || url.userName().isEmpty()
        || url.host().isEmpty())
        return std::nullopt;

    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    const qsizetype lastSlash = path.lastIndexOf(u'/');
    const QString project = path.mid(lastSlash + 1);
    if (project.isEmpty())
        return std::nullopt;

    QUrl storeUrl = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    storeUrl.setPath(path.left(lastSlash) + QStringLiteral("/api/") + project + QStringLiteral("/store/"));
    return CrashReportDsn{url.userName(), storeUrl};
}
