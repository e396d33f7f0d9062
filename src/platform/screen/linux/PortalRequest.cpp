/*
 * Makes one portal call and waits for its outcome, which comes as a D-Bus signal apart from the
 * method's reply. call() derives the request path from the bus name and a fresh token, subscribes
 * there, sends the call and then suspends until ResponseListener holds a response or the portal's
 * service leaves the bus.
 */
#include "platform/screen/linux/PortalRequest.h"

#include "diagnostics/TextError.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QCoro/QCoroSignal>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QPointer>

#include <atomic>
#include <memory>

namespace {

const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// Holds the Response of one request object, whether it comes before or after the call's reply.
class ResponseListener : public QObject
{
    Q_OBJECT

public:
    std::optional<PortalResponse> response;
    bool portalGone = false;

public slots:
    void onResponse(uint code, const QVariantMap &results)
    {
        // The first answer stands; a second signal neither replaces it nor wakes the waiter again.
        if (response)
            return;
        response = PortalResponse{code, results, QString()};
        emit finished();
    }
    void onPortalGone()
    {
        portalGone = true;
        emit finished();
    }

signals:
    void finished();
};

} // namespace

namespace PortalRequest {

QString newToken()
{
    // Atomic, so that calls on different threads still get different numbers. The process id tells
    // processes apart: in process 4321 the third token ends in 4321_3.
    static std::atomic<unsigned> counter = 0;
    return QStringLiteral("corvane%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

QString requestPath(const QDBusConnection &bus, const QString &token)
{
    // ":1.42" becomes "1_42".
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

QCoro::Task<PortalResponse> call(PortalAddress portal, QString interface, QString method, QVariantList arguments,
                                 QVariantMap options)
{
    const QString token = newToken();
    options.insert(QStringLiteral("handle_token"), token);
    QString path = requestPath(portal.bus, token);

    auto listener = std::make_unique<ResponseListener>();
    QDBusServiceWatcher watcher(portal.service, portal.bus, QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, listener.get(), &ResponseListener::onPortalGone);
    const auto listen = [&](const QString &requestObject) {
        portal.bus.connect(portal.service, requestObject, requestInterface, QStringLiteral("Response"), listener.get(),
                           SLOT(onResponse(uint, QVariantMap)));
    };
    const auto stopListening = [&](const QString &requestObject) {
        portal.bus.disconnect(portal.service, requestObject, requestInterface, QStringLiteral("Response"), listener.get(),
                              SLOT(onResponse(uint, QVariantMap)));
    };
    listen(path);

    QDBusMessage message = QDBusMessage::createMethodCall(portal.service, QString::fromLatin1(PortalAddress::desktopPath),
                                                          interface, method);
    arguments.append(options);
    message.setArguments(arguments);
    // -1 selects the default D-Bus timeout, which limits the wait for the request object alone.
    // The user may take longer over a dialog, as the Response signal is awaited without a limit.
    const QDBusMessage reply = co_await portal.bus.asyncCall(message, -1);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        stopListening(path);
        // A portal error becomes a response with code `other`, so that the caller can react to its
        // name; another failure, such as an unknown service, throws.
        if (reply.errorName().startsWith(QLatin1String("org.freedesktop.portal.Error.")))
            co_return PortalResponse{PortalResponse::other, {}, reply.errorName()};
        throw TextError(QStringLiteral("The desktop portal refused %1.%2: %3").arg(interface, method, reply.errorMessage()));
    }
    // Portals older than the handle_token pattern answer on a path of their own choosing.
    const QString answeredPath = reply.arguments().value(0).value<QDBusObjectPath>().path();
    // A response already held ends the matter, so the subscription moves just when the wait is
    // still ahead.
    if (!answeredPath.isEmpty() && answeredPath != path && !listener->response) {
        stopListening(path);
        path = answeredPath;
        listen(path);
    }
    // Either event may have come during the call, and finished() might then not be emitted again,
    // so an unconditional wait could hang.
    if (!listener->response && !listener->portalGone)
        co_await qCoro(listener.get(), &ResponseListener::finished);
    stopListening(path);
    // A response that arrived before the portal vanished still counts.
    if (!listener->response)
        throw TextError(QStringLiteral("The desktop portal went away before it answered %1.%2").arg(interface, method));
    co_return *listener->response;
}

} // namespace PortalRequest

#include "PortalRequest.moc"
