/*
 * Derives the session kind from environment variables; current() keeps its first reading for the
 * life of the process.
 */
#include "DesktopSession.h"

DesktopSession DesktopSession::current()
{
    static const DesktopSession session = fromEnvironment(QProcessEnvironment::systemEnvironment());
    return session;
}

DesktopSession DesktopSession::fromEnvironment(const QProcessEnvironment &environment)
{
    // Either variable is enough. WAYLAND_DISPLAY=wayland-0 with DISPLAY=:0 makes both flags true:
    // Wayland with XWayland beside it.
    const bool wayland = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()
                         || environment.value(QStringLiteral("XDG_SESSION_TYPE")).compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
    const bool x11 = !environment.value(QStringLiteral("DISPLAY")).isEmpty();
    return DesktopSession(wayland, x11);
}
