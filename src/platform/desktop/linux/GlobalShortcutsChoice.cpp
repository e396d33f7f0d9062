/*
 * Picks the way global shortcuts reach the application and creates the matching implementation.
 * The decision in choose() depends on its arguments alone, while make() gathers the portal's
 * version, logs the result and hands ownership to the caller.
 */
#include "platform/desktop/linux/GlobalShortcutsChoice.h"

#include "diagnostics/Log.h"
#include "platform/desktop/linux/CommandGlobalShortcuts.h"
#include "platform/desktop/linux/PortalGlobalShortcuts.h"
#include "platform/desktop/linux/X11GlobalShortcuts.h"

namespace {

bool isX11Session(const DesktopSession &session)
{
    return !session.isWayland() && session.hasX11();
}

} // namespace

GlobalShortcutsChoice::Path GlobalShortcutsChoice::choose(const DesktopSession &session, std::optional<uint> portalVersion)
{
    if (isX11Session(session))
        return Path::x11Grabs;
    // Also reached by a session with neither display: version 1 gives the portal, no version gives
    // the commands.
    return portalVersion ? Path::portal : Path::commands;
}

std::unique_ptr<GlobalShortcuts> GlobalShortcutsChoice::make(const DesktopSession &session, const QDBusConnection &bus)
{
    const QString category = QStringLiteral("GlobalShortcuts");
    // The version query is a blocking bus call, so an X11 session, where choose() ignores the
    // version, skips it.
    const std::optional<uint> version = isX11Session(session) ? std::nullopt : PortalGlobalShortcuts::version(bus);
    switch (choose(session, version)) {
    case Path::x11Grabs:
        Log::info(QStringLiteral("global shortcuts through X11 key grabs"), category);
        return std::make_unique<X11GlobalShortcuts>();
    case Path::portal:
        // Dereferencing is valid here because choose() returns the portal path only when the
        // version has a value.
        Log::info(QStringLiteral("global shortcuts through the GlobalShortcuts portal, version %1").arg(*version), category);
        return std::make_unique<PortalGlobalShortcuts>(bus);
    case Path::commands:
        break;
    }
    Log::info(QStringLiteral("global shortcuts through commands bound in the desktop's settings (the portal has no GlobalShortcuts)"),
              category);
    return std::make_unique<CommandGlobalShortcuts>();
}
