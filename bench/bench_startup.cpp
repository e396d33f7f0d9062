// Start-up and idle cost of the installed application on the test desktop:
//   scripts/test-session.sh build/bench/bench_startup
// installs the build into a temporary prefix, then measures the start of the program until its tray
// icon is docked (several starts), the chat panel's first frame after Alt+Space (several shows), its
// resident memory once idle with no window shown, and its wake-ups per second while idle (context
// switches of all its threads), next to the once-a-second activity poll that it is expected to do.

#include "AwaitTask.h"
#include "PanelBenchWaits.h"
#include "X11DamageWatcher.h"
#include "X11WindowWatcher.h"
#include "platform/storage/linux/SecretServiceKeychain.h"
#include "server/Authentication.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int starts = 7;
constexpr int timeoutMilliseconds = 20000;
constexpr int settleMilliseconds = 3000;
constexpr int idleSeconds = 20;
constexpr int panelShows = 7;

// Sums both kinds of switches over the threads alive at this moment. The kernel's counters run
// from each thread's start, so only the difference of two readings says anything about a period.
long long contextSwitches(qint64 processId)
{
    long long total = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(processId));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        // A thread can end between the listing and this open; it is then passed over.
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            // Such a line is the name, a colon, a tab and the count:
            // "voluntary_ctxt_switches:\t150" splits into two parts, of which the second trims to
            // 150.
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                total += line.split(':').at(1).trimmed().toLongLong();
        }
    }
    return total;
}

// The kernel gives the value in kB: "VmRSS: 61440 kB" loses its six-character label, then its
// unit, and returns 60.0. A result of 0 means that the status could not be read, for example
// because the process has ended.
double residentMegabytes(qint64 processId)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(processId));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').at(0).toDouble() / 1024.0;
    }
    return 0;
}

QString machineLoad()
{
    QFile loadAverage(QStringLiteral("/proc/loadavg"));
    if (!loadAverage.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    // Keeps the first three fields, the load averages over 1, 5 and 15 minutes, and drops the
    // process counts and the last process id after them.
    return QString::fromLatin1(loadAverage.readAll()).section(u' ', 0, 2);
}

// Waits for xdotool to exit. The same key opens a hidden panel and hides an open one, so callers
// have to keep track of which state they are in.
int pressChatShortcut()
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+space")});
}

// Shows the hidden panel with the shortcut and hides it again, several times: the time from the key
// to the panel's window being mapped and to its first drawing. The clock includes starting xdotool.
bool measurePanelShows(X11WindowWatcher &windows, xcb_window_t panel)
{
    // Damage is watched on this one window, so the measurement relies on the panel being hidden
    // and mapped again rather than created anew. The panel has to be hidden on entry, or the first
    // key press would close it.
    X11DamageWatcher damage(panel);
    if (!damage.isValid()) {
        std::fprintf(stderr, "the X server has no DAMAGE extension\n");
        return false;
    }
    QList<double> mappedMilliseconds;
    QList<double> drawnMilliseconds;
    for (int show = 0; show < panelShows; ++show) {
        // New spies for each round start empty, so a signal recorded in the previous round cannot
        // satisfy a wait in this one.
        QSignalSpy mapped(&windows, &X11WindowWatcher::mapped);
        QSignalSpy unmapped(&windows, &X11WindowWatcher::unmapped);
        QSignalSpy drawn(&damage, &X11DamageWatcher::drawn);
        damage.reset();
        QElapsedTimer clock;
        clock.start();
        // Stamps the time inside the signal itself, before the wait for the drawing is over. The
        // damage object serves as context, which gives the disconnect below something to name.
        QObject::connect(&windows, &X11WindowWatcher::mapped, &damage, [&](xcb_window_t window) {
            if (window == panel)
                mappedMilliseconds.append(clock.nsecsElapsed() / 1e6);
        });
        pressChatShortcut();
        if (!PanelBenchWaits::waitFor(drawn, timeoutMilliseconds)) {
            std::fprintf(stderr, "the chat panel drew nothing within %d ms\n", timeoutMilliseconds);
            return false;
        }
        drawnMilliseconds.append(clock.nsecsElapsed() / 1e6);
        // The lambda refers to this round's clock, so it must be gone before the clock is. Only
        // connections with the damage object as receiver are cut; the spy on the same signal is
        // not affected.
        QObject::disconnect(&windows, &X11WindowWatcher::mapped, &damage, nullptr);
        PanelBenchWaits::pause(200);
        // The panel is open now, so this press hides it and leaves it ready for the next round.
        pressChatShortcut();
        if (!PanelBenchWaits::waitFor(unmapped, timeoutMilliseconds)) {
            std::fprintf(stderr, "the chat panel did not close\n");
            return false;
        }
        PanelBenchWaits::pause(200);
    }
    // Every round that gets this far has added a drawing time, so that list cannot be empty.
    // Nothing waits for the mapping, hence the check on the other list.
    std::printf("chat panel after Alt+Space: mapped after median %.0f ms, first frame after median %.0f ms, best %.0f ms over "
                "%d shows (target under 100 ms)\n",
                mappedMilliseconds.isEmpty() ? 0.0 : PanelBenchWaits::median(mappedMilliseconds), PanelBenchWaits::median(drawnMilliseconds),
                *std::min_element(drawnMilliseconds.cbegin(), drawnMilliseconds.cend()), panelShows);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    std::printf("machine load at the start: %s\n", qPrintable(machineLoad()));
    QTemporaryDir root;
    const QString prefix = root.filePath(QStringLiteral("prefix"));
    // A failed install ends the run here, before the keychain is touched. The prefix lies in the
    // temporary directory and disappears with it.
    if (QProcess::execute(QStringLiteral(CMAKE_COMMAND), {QStringLiteral("--install"), QStringLiteral(CORVANE_BINARY_DIR),
                                                          QStringLiteral("--prefix"), prefix})
        != 0) {
        std::fprintf(stderr, "cannot install into %s\n", qPrintable(prefix));
        return 1;
    }
    // A linked account, so that no prompt stays on screen.
    SecretServiceKeychain keychain;
    awaitTask(keychain.writeString(Authentication::accessTokenKey, QStringLiteral("bench-token")));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Keeps the program's settings apart from those of the user. The directory is shared by the
    // starts, so the first finds it empty and later ones find whatever the earlier left there.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    // Qt Quick renders on the CPU, so the frame times do not depend on a graphics driver.
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    environment.insert(QStringLiteral("XPC_SERVICE_NAME"), QStringLiteral("bench_startup"));

    QList<double> startMilliseconds;
    for (int run = 0; run < starts; ++run) {
        // The watcher and its spies exist before the program is launched, so that no early window
        // event is missed. They belong to one start, like the process itself.
        X11WindowWatcher windows;
        QSignalSpy embedded(&windows, &X11WindowWatcher::embeddedInTray);
        QSignalSpy mapped(&windows, &X11WindowWatcher::mapped);
        QSignalSpy unmapped(&windows, &X11WindowWatcher::unmapped);
        QProcess app;
        app.setProcessEnvironment(environment);
        QElapsedTimer clock;
        // Started ahead of the launch, so creating the process is part of the measured time.
        clock.start();
        app.start(prefix + QStringLiteral("/bin/corvane"), {});
        if (!app.waitForStarted()) {
            std::fprintf(stderr, "corvane does not start\n");
            return 1;
        }
        // The id is known only once the process has started, which is why the watcher gets it here
        // and not when it is made.
        windows.setProcessId(app.processId());
        if (!PanelBenchWaits::waitFor(embedded, timeoutMilliseconds)) {
            std::fprintf(stderr, "no tray icon within %d ms\n", timeoutMilliseconds);
            return 1;
        }
        startMilliseconds.append(clock.nsecsElapsed() / 1e6);
        std::printf("start %d: tray icon after %.0f ms\n", run + 1, startMilliseconds.constLast());
        std::fflush(stdout);

        // Only the last start goes on to the panel and the idle figures; the others end as soon as
        // the icon is docked.
        if (run == starts - 1) {
            // The launch opens the chat panel a second later; Alt+Space puts it away again.
            if (!PanelBenchWaits::waitFor(mapped, timeoutMilliseconds))
                std::fprintf(stderr, "the chat panel did not open\n");
            pressChatShortcut();
            if (!PanelBenchWaits::waitFor(unmapped, timeoutMilliseconds)) {
                std::fprintf(stderr, "the chat panel did not close\n");
                return 1;
            }
            PanelBenchWaits::pause(settleMilliseconds);
            // The window that was just hidden is the panel, so the first unmapped signal supplies
            // its id, and the panel is in the hidden state that the measurement expects.
            if (!measurePanelShows(windows, unmapped.constFirst().constFirst().value<xcb_window_t>()))
                return 1;
            PanelBenchWaits::pause(settleMilliseconds);
            // Taken after a pause, so that the work of the last hide is not counted as idling. If
            // the sum goes from 5000 to 5030 in the 20 s, the result is 1.5 wake-ups per second.
            const long long before = contextSwitches(app.processId());
            PanelBenchWaits::pause(idleSeconds * 1000);
            const long long after = contextSwitches(app.processId());
            std::printf("idle resident memory: %.1f MB (target under 80 MB)\n", residentMegabytes(app.processId()));
            std::printf("idle wake-ups: %.1f per second over %d s (the activity poll: 1 per second)\n",
                        double(after - before) / idleSeconds, idleSeconds);
        }
        // Waiting for the exit keeps the next start from overlapping with this process.
        app.terminate();
        app.waitForFinished();
    }
    // The median keeps a single slow start, such as the first one with cold file caches, from
    // shifting the result.
    std::printf("start to tray icon: median %.0f ms, best %.0f ms over %d starts (target under 300 ms)\n", PanelBenchWaits::median(startMilliseconds),
                *std::min_element(startMilliseconds.cbegin(), startMilliseconds.cend()), starts);
    std::printf("machine load at the end: %s\n", qPrintable(machineLoad()));
    awaitTask(keychain.remove(Authentication::accessTokenKey));
    return 0;
}
