/*
 * Talks to the accelerator service through blocking calls on the session bus. When components or
 * names are read, a failed call counts as an empty answer, which lets waitForShortcut() simply ask
 * again until both turn up.
 */
#include "KdeGlobalAccelerators.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QVariant>

namespace {

// On failure the returned message is an error without the expected arguments; value(0) then yields
// an invalid variant, which converts to an empty list.
QDBusMessage call(const QString &path, const QString &interface, const QString &method, const QList<QVariant> &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.kde.kglobalaccel"), path, interface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message);
}

const QString componentInterface = QStringLiteral("org.kde.kglobalaccel.Component");

} // namespace

QString KdeGlobalAccelerators::shortcutsComponent()
{
    const QDBusMessage reply = call(QStringLiteral("/kglobalaccel"), QStringLiteral("org.kde.KGlobalAccel"), QStringLiteral("allComponents"));
    for (const QDBusObjectPath &path : qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().value(0))) {
        if (path.path().contains(QLatin1String("corvane_shortcuts")))
            return path.path();
    }
    return {};
}

QStringList KdeGlobalAccelerators::shortcutNames(const QString &component)
{
    return call(component, componentInterface, QStringLiteral("shortcutNames")).arguments().value(0).toStringList();
}

bool KdeGlobalAccelerators::invoke(const QString &component, const QString &name, QString *error)
{
    const QDBusMessage reply = call(component, componentInterface, QStringLiteral("invokeShortcut"), {name});
    // Written on success too, when the message is empty, so an older text does not linger.
    if (error)
        *error = reply.errorMessage();
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool KdeGlobalAccelerators::waitForShortcut(const QString &name, int timeoutMilliseconds)
{
    const QDeadlineTimer deadline(timeoutMilliseconds);
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, &QEventLoop::quit);
    look.start(100);
    for (;;) {
        // Looked up anew in each round, as the component may appear only while waiting. The check
        // comes before the deadline's, so even a timeout of 0 looks once.
        const QString component = shortcutsComponent();
        if (!component.isEmpty() && shortcutNames(component).contains(name))
            return true;
        if (deadline.hasExpired())
            return false;
        loop.exec();
    }
}
