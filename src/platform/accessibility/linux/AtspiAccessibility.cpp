#include "platform/accessibility/linux/AtspiAccessibility.h"

#include "platform/accessibility/linux/AtspiAccessibilityElement.h"
#include "platform/accessibility/linux/QtAccessibilityElement.h"

#include <atspi/atspi.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace {

constexpr int messagingTimeoutMilliseconds = 1000;
constexpr int dbusTimeoutMilliseconds = 1000;

} // namespace

AtspiAccessibility::AtspiAccessibility()
{
    const int status = atspi_init();
    // 1: already initialized by someone else in this process.
    m_initialized = status == 0 || status == 1;
    if (m_initialized)
        atspi_set_timeout(messagingTimeoutMilliseconds, messagingTimeoutMilliseconds);
}

bool AtspiAccessibility::isProcessTrusted()
{
    QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, dbusTimeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

AccessibilityElement::Pointer AtspiAccessibility::applicationElement(const RunningApplication &application)
{
    if (!m_initialized || application.processID <= 0)
        return nullptr;
    // Qt serves this process's tree on the GUI thread, which a request from that thread would
    // block until the messaging time-out: this process reads its own tree in process.
    if (application.processID == QCoreApplication::applicationPid())
        return QtAccessibilityElement::application();
    AtspiAccessible *desktop = atspi_get_desktop(0);
    if (!desktop)
        return nullptr;
    AccessibilityElement::Pointer found;
    GError *error = nullptr;
    const gint count = atspi_accessible_get_child_count(desktop, &error);
    for (gint index = 0; !error && index < count && !found; ++index) {
        AtspiAccessible *candidate = atspi_accessible_get_child_at_index(desktop, index, &error);
        if (!candidate)
            continue;
        GError *pidError = nullptr;
        const guint pid = atspi_accessible_get_process_id(candidate, &pidError);
        if (pidError)
            g_error_free(pidError);
        else if (int64_t(pid) == application.processID)
            found = std::make_shared<AtspiAccessibilityElement>(candidate);
        g_object_unref(candidate);
    }
    if (error)
        g_error_free(error);
    g_object_unref(desktop);
    return found;
}
