// The chat shortcut on KDE Plasma Wayland, from the press to the chat panel on the screen:
//   scripts/test-session.sh kde build/bench/bench_kdeshortcutpanel
// installs the build into a temporary prefix and starts it; each press goes to KDE's
// global-accelerator service, which holds the portal's shortcuts, as the keys would. Measured: the
// time to the panel's window being mapped on XWayland and to its first drawing (target under 100 ms).

#include "AwaitTask.h"
#include "InstalledProgramFixture.h"
#include "KdeGlobalAccelerators.h"
#include "PanelBenchWaits.h"
#include "X11DamageWatcher.h"
#include "X11WindowWatcher.h"
#include "platform/storage/linux/SecretServiceKeychain.h"
#include "server/Authentication.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int timeoutMilliseconds = 20000;
constexpr int panelShows = 9;
const QString chatShortcut = QStringLiteral("toggleChat");

bool pressChatShortcut()
{
    QString error;
    if (KdeGlobalAccelerators::invoke(KdeGlobalAccelerators::shortcutsComponent(), chatShortcut, &error))
        return true;
    std::fprintf(stderr, "KDE refused the shortcut: %s\n", qPrintable(error));
    return false;
}

int fail(const char *message)
{
    std::fprintf(stderr, "%s\n", message);
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qEnvironmentVariableIsEmpty("DISPLAY"))
        return fail("runs on the KDE test desktop: scripts/test-session.sh kde build/bench/bench_kdeshortcutpanel");
    if (qEnvironmentVariableIsSet("CORVANE_TEST_NO_APPLICATION_SCOPE"))
        return fail("no systemd scope names the program: KDE binds none of its shortcuts");
    InstalledProgramFixture installed(QStringLiteral("bench_kdeshortcutpanel"));
    if (!installed.setUp())
        return fail("cannot install the build");
    // A linked account, so that no prompt stays on screen.
    SecretServiceKeychain keychain;
    awaitTask(keychain.writeString(Authentication::accessTokenKey, QStringLiteral("bench-token")));

    X11WindowWatcher windows;
    QSignalSpy mapped(&windows, &X11WindowWatcher::mapped);
    QSignalSpy unmapped(&windows, &X11WindowWatcher::unmapped);
    if (!installed.startProgram())
        return fail("corvane does not start");
    windows.setProcessId(installed.program().processId());
    // The launch opens the chat panel; once KDE holds the shortcut, it puts the panel away.
    if (!PanelBenchWaits::waitFor(mapped, timeoutMilliseconds))
        return fail("the chat panel did not open");
    if (!KdeGlobalAccelerators::waitForShortcut(chatShortcut, timeoutMilliseconds))
        return fail("KDE never bound the chat shortcut");
    PanelBenchWaits::pause(1000);
    if (!pressChatShortcut() || !PanelBenchWaits::waitFor(unmapped, timeoutMilliseconds))
        return fail("the chat panel did not close");
    const xcb_window_t panel = unmapped.constFirst().constFirst().value<xcb_window_t>();
    X11DamageWatcher damage(panel);
    if (!damage.isValid())
        return fail("XWayland has no DAMAGE extension");
    PanelBenchWaits::pause(1000);

    QList<double> mappedMilliseconds;
    QList<double> drawnMilliseconds;
    for (int show = 0; show < panelShows; ++show) {
        QSignalSpy shown(&windows, &X11WindowWatcher::mapped);
        QSignalSpy hidden(&windows, &X11WindowWatcher::unmapped);
        QSignalSpy drawn(&damage, &X11DamageWatcher::drawn);
        damage.reset();
        QElapsedTimer clock;
        clock.start();
        const QMetaObject::Connection timing = QObject::connect(&windows, &X11WindowWatcher::mapped, &damage, [&](xcb_window_t window) {
            if (window == panel)
                mappedMilliseconds.append(clock.nsecsElapsed() / 1e6);
        });
        if (!pressChatShortcut() || !PanelBenchWaits::waitFor(drawn, timeoutMilliseconds))
            return fail("the chat panel drew nothing after the shortcut");
        drawnMilliseconds.append(clock.nsecsElapsed() / 1e6);
        QObject::disconnect(timing);
        PanelBenchWaits::pause(300);
        if (!pressChatShortcut() || !PanelBenchWaits::waitFor(hidden, timeoutMilliseconds))
            return fail("the chat panel did not close");
        PanelBenchWaits::pause(300);
    }
    std::printf("chat panel after the shortcut on KDE Wayland: mapped after median %.0f ms, first frame after median %.0f ms, "
                "best %.0f ms, worst %.0f ms over %d shows (target under 100 ms)\n",
                mappedMilliseconds.isEmpty() ? 0.0 : PanelBenchWaits::median(mappedMilliseconds), PanelBenchWaits::median(drawnMilliseconds),
                *std::min_element(drawnMilliseconds.cbegin(), drawnMilliseconds.cend()),
                *std::max_element(drawnMilliseconds.cbegin(), drawnMilliseconds.cend()), panelShows);
    awaitTask(keychain.remove(Authentication::accessTokenKey));
    return 0;
}
