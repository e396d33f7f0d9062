#include "platform/desktop/linux/DBusNotifications.h"

#include "diagnostics/Log.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

const QString category = QStringLiteral("Notifications");
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

// Hands the answer to `completion` once it arrives, on the thread that made the call, and never
// before this returns.
void whenAnswered(const QDBusPendingCall &call, std::function<void(const QDBusPendingCall &)> completion)
{
    // Without a bus the call fails at once, and a watcher made then never reports it.
    if (call.isFinished()) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [call, completion = std::move(completion)] { completion(call); },
                                  Qt::QueuedConnection);
        return;
    }
    auto *watcher = new QDBusPendingCallWatcher(call);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [completion = std::move(completion)](QDBusPendingCallWatcher *finished) {
                         completion(*finished);
                         finished->deleteLater();
                     });
}

} // namespace

DBusNotifications::DBusNotifications(QString applicationName) : m_applicationName(std::move(applicationName)) {}

void DBusNotifications::requestAuthorization(std::function<void(bool granted)> completion)
{
    const QDBusMessage request = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetServerInformation"));
    whenAnswered(QDBusConnection::sessionBus().asyncCall(request), [completion = std::move(completion)](const QDBusPendingCall &answer) {
        completion(!answer.isError());
    });
}

void DBusNotifications::postLocalNotification(const QString &title, const QString &body)
{
    QDBusMessage request = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    request << m_applicationName << uint(0) << QString() << title << body << QStringList() << QVariantMap() << int(-1);
    whenAnswered(QDBusConnection::sessionBus().asyncCall(request), [title](const QDBusPendingCall &answer) {
        if (answer.isError())
            Log::error(QStringLiteral("postLocalNotification(title:body:) failed to show \"") + title + QStringLiteral("\": ")
                           + answer.error().message(),
                       category);
    });
}
