/*
 * Talks to the notification server through asynchronous calls on the session bus and turns its
 * signals into descriptions for the response handler. Posting and responding meet in m_shown: the
 * answer to Notify brings the id under which a description is stored, and the first signal with
 * that id takes it out again. A signal whose id is not stored there reports nothing.
 */
#include "platform/desktop/linux/DBusNotifications.h"

#include "diagnostics/Log.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QVariantMap>

namespace {

const QString category = QStringLiteral("Notifications");
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
// The NotificationClosed reason of a notification the user dismissed.
constexpr uint dismissedByTheUser = 2;

// Hands the answer to `completion` once it arrives, on the thread that made the call, and never
// before this returns.
void whenAnswered(const QDBusPendingCall &call, std::function<void(const QDBusPendingCall &)> completion)
{
    // Without a bus the call fails at once, and a watcher made then never reports it.
    if (call.isFinished()) {
        // Queued although the answer is already there, so that callers can rely on one order: the
        // completion runs from the event loop, after the function that made the call has returned.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [call, completion = std::move(completion)] { completion(call); },
                                  Qt::QueuedConnection);
        return;
    }
    // The watcher has no parent and owns itself: it lives until its one finished signal, and
    // deleteLater() is used because the signal is still being emitted from it at that point.
    auto *watcher = new QDBusPendingCallWatcher(call);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [completion = std::move(completion)](QDBusPendingCallWatcher *finished) {
                         completion(*finished);
                         finished->deleteLater();
                     });
}

} // namespace

DBusNotifications::DBusNotifications(QString applicationName, QObject *parent)
    : QObject(parent), m_applicationName(std::move(applicationName))
{
    // Only the server's own signals count: the connection is bound to the owner of its name.
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Qt matches these string-based slots by argument types, so the slot signatures must stay in
    // step with the signals' D-Bus arguments: an unsigned id with a text here, two unsigned
    // numbers below.
    bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this, SLOT(handleActionInvoked(uint,QString)));
    bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                SLOT(handleNotificationClosed(uint,uint)));
}

void DBusNotifications::requestAuthorization(std::function<void(bool granted)> completion)
{
    // A question without side effects: nothing appears on screen, and any reply that is not an
    // error counts as granted.
    const QDBusMessage request = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetServerInformation"));
    whenAnswered(QDBusConnection::sessionBus().asyncCall(request), [completion = std::move(completion)](const QDBusPendingCall &answer) {
        completion(!answer.isError());
    });
}

void DBusNotifications::postLocalNotification(const QString &title, const QString &body)
{
    QDBusMessage request = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // The order and the exact types form the signature of Notify, hence the explicit uint and int.
    // The 0 replaces no earlier notification, and the -1 leaves the display time to the server.
    request << m_applicationName << uint(0) << QString() << title << body << QStringList() << QVariantMap() << int(-1);
    // Later completed with the id and the response: title Done and body Saved under id 7 are
    // stored as: id 7, title "Done", body "Saved". A dismissal then appends: , dismissed.
    const QString description = QStringLiteral("title \"") + title + QStringLiteral("\", body \"") + body + u'"';
    // The answer may come after this object is destroyed, so it is held through a QPointer. A
    // failure is logged even then, since that needs only the captured title.
    whenAnswered(QDBusConnection::sessionBus().asyncCall(request),
                 [self = QPointer(this), title, description](const QDBusPendingCall &answer) {
                     if (answer.isError()) {
                         Log::error(QStringLiteral("postLocalNotification(title:body:) failed to show \"") + title
                                        + QStringLiteral("\": ") + answer.error().message(),
                                    category);
                         return;
                     }
                     // The typed reply also checks the signature: an answer without an unsigned id
                     // is invalid and stores nothing.
                     const QDBusPendingReply<uint> id(answer);
                     if (self && id.isValid())
                         self->m_shown.insert(id.value(), QStringLiteral("id ") + QString::number(id.value())
                                                              + QStringLiteral(", ") + description);
                 });
}

void DBusNotifications::setResponseHandler(std::function<void(const QString &notificationDescription)> handler)
{
    // Replaces the earlier handler. While none is set, the signals still remove their entries from
    // m_shown, so those responses are not delivered later.
    m_responseHandler = std::move(handler);
}

void DBusNotifications::handleActionInvoked(uint id, const QString &actionKey)
{
    // The server closes the notification afterwards: one response is reported, not two.
    const QString notification = m_shown.take(id);
    // take() gives an empty text for an unknown id, while a stored description starts with "id "
    // and is thus never empty.
    if (!notification.isEmpty() && m_responseHandler)
        m_responseHandler(notification + QStringLiteral(", action \"") + actionKey + u'"');
}

void DBusNotifications::handleNotificationClosed(uint id, uint reason)
{
    // Taken out whatever the reason, or m_shown would keep the entries of notifications that
    // expired. After an action the entry is already gone, so the close that follows reports
    // nothing.
    const QString notification = m_shown.take(id);
    if (!notification.isEmpty() && reason == dismissedByTheUser && m_responseHandler)
        m_responseHandler(notification + QStringLiteral(", dismissed"));
}
