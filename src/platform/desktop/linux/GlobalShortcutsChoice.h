#pragma once

#include "platform/desktop/linux/DesktopSession.h"

#include <QDBusConnection>

#include <memory>
#include <optional>

class GlobalShortcuts;

// Which global shortcuts a session gets: X11 key grabs on an X11 session; elsewhere the
// GlobalShortcuts portal, or else commands that the user binds in the desktop's settings (X grabs
// on XWayland see keys only while an XWayland window has the focus).
class GlobalShortcutsChoice
{
public:
    enum class Path { x11Grabs, portal, commands };

    GlobalShortcutsChoice() = delete;

    // `portalVersion`: the portal's GlobalShortcuts version, nothing when it lacks the interface.
    static Path choose(const DesktopSession &session, std::optional<uint> portalVersion);
    // Asks the portal only where its answer matters, and logs the path taken.
    static std::unique_ptr<GlobalShortcuts> make(const DesktopSession &session, const QDBusConnection &bus);
};
