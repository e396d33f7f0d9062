#pragma once

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>

// What a desktop portal answered to one request.
struct PortalResponse
{
    enum Code : uint32_t { success = 0, cancelled = 1, other = 2 };

    uint32_t code = other;
    QVariantMap results;
    // Set when the portal refused the call itself (an org.freedesktop.portal.Error, such as a
    // malformed argument); the code is then `other`.
    QString errorName;
};

// Where the desktop portal is reached: the bus and the service name (the real portal, or a test's).
struct PortalAddress
{
    static constexpr const char *desktopService = "org.freedesktop.portal.Desktop";
    static constexpr const char *desktopPath = "/org/freedesktop/portal/desktop";

    QDBusConnection bus = QDBusConnection::sessionBus();
    QString service = QString::fromLatin1(desktopService);
};

// The portal's request pattern: a method that takes an options map answers at once with a request
// object, and later that object's Response signal carries the outcome. The request path is known
// before the call (sender and handle_token), so the answer cannot slip by before it is listened for.
namespace PortalRequest {

// A new token for handle_token or session_handle_token, unique within the process.
QString newToken();
// The request object a call with `token` answers on, for the bus's own unique name.
QString requestPath(const QDBusConnection &bus, const QString &token);

// Calls `method` of `interface` on the portal with `arguments` followed by `options` (which gets a
// handle_token) and waits for the response. Throws TextError when the bus fails the call or the
// portal goes away before it answers.
QCoro::Task<PortalResponse> call(PortalAddress portal, QString interface, QString method, QVariantList arguments,
                                 QVariantMap options);

} // namespace PortalRequest
