/*
 * Asks the desktop portal for one screenshot and turns the reply into a local path: a cancel
 * becomes an empty result, any other failure throws.
 */
#include "platform/screen/linux/ScreenshotPortal.h"

#include "diagnostics/TextError.h"

#include <QUrl>

namespace ScreenshotPortal {

QCoro::Task<std::optional<QString>> take(PortalAddress portal, bool interactive)
{
    QVariantMap options;
    options.insert(QStringLiteral("interactive"), interactive);
    options.insert(QStringLiteral("modal"), true);
    QVariantList arguments;
    // No parent window: the tool has none of its own.
    arguments.append(QString());
    const PortalResponse response =
        co_await PortalRequest::call(portal, QStringLiteral("org.freedesktop.portal.Screenshot"), QStringLiteral("Screenshot"), arguments, options);
    if (response.code == PortalResponse::cancelled)
        co_return std::nullopt;
    if (response.code != PortalResponse::success)
        throw TextError(QStringLiteral("The desktop could not take the screenshot") +
                        (response.errorName.isEmpty() ? QString() : QStringLiteral(" (") + response.errorName + u')'));
    // A reply without a uri gives an empty QUrl, which is not a local file and so throws below
    // instead of returning an empty path.
    const QUrl uri(response.results.value(QStringLiteral("uri")).toString());
    if (!uri.isLocalFile())
        throw TextError(QStringLiteral("The desktop's screenshot is not a local file: ") + uri.toString());
    co_return uri.toLocalFile();
}

} // namespace ScreenshotPortal
