// Start-up and idle cost of the installed application on the test desktop:
//   scripts/test-session.sh build/bench/bench_startup
// installs the build into a temporary prefix, then measures the start of the program until its tray
// icon is docked (several starts), its resident memory once idle with no window shown, and its
// wake-ups per second while idle (context switches of all its threads), next to the once-a-second
// activity poll that it is expected to do.

#include "AwaitTask.h"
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
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int starts = 7;
constexpr int timeoutMilliseconds = 20000;
constexpr int settleMilliseconds = 3000;
constexpr int idleSeconds = 20;

long long contextSwitches(qint64 processId)
{
    long long total = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(processId));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                total += line.split(':').at(1).trimmed().toLongLong();
        }
    }
    return total;
}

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

bool waitFor(QSignalSpy &spy)
{
    return !spy.isEmpty() || spy.wait(timeoutMilliseconds);
}

void pause(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTemporaryDir root;
    const QString prefix = root.filePath(QStringLiteral("prefix"));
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
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    environment.insert(QStringLiteral("XPC_SERVICE_NAME"), QStringLiteral("bench_startup"));

    QList<double> startMilliseconds;
    for (int run = 0; run < starts; ++run) {
        X11WindowWatcher windows;
        QSignalSpy embedded(&windows, &X11WindowWatcher::embeddedInTray);
        QSignalSpy mapped(&windows, &X11WindowWatcher::mapped);
        QSignalSpy unmapped(&windows, &X11WindowWatcher::unmapped);
        QProcess app;
        app.setProcessEnvironment(environment);
        QElapsedTimer clock;
        clock.start();
        app.start(prefix + QStringLiteral("/bin/corvane"), {});
        if (!app.waitForStarted()) {
            std::fprintf(stderr, "corvane does not start\n");
            return 1;
        }
        windows.setProcessId(app.processId());
        if (!waitFor(embedded)) {
            std::fprintf(stderr, "no tray icon within %d ms\n", timeoutMilliseconds);
            return 1;
        }
        startMilliseconds.append(clock.nsecsElapsed() / 1e6);
        std::printf("start %d: tray icon after %.0f ms\n", run + 1, startMilliseconds.constLast());
        std::fflush(stdout);

        if (run == starts - 1) {
            // The launch opens the chat panel a second later; Alt+Space puts it away again.
            if (!waitFor(mapped))
                std::fprintf(stderr, "the chat panel did not open\n");
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+space")});
            if (!waitFor(unmapped))
                std::fprintf(stderr, "the chat panel did not close\n");
            pause(settleMilliseconds);
            const long long before = contextSwitches(app.processId());
            pause(idleSeconds * 1000);
            const long long after = contextSwitches(app.processId());
            std::printf("idle resident memory: %.1f MB (target under 80 MB)\n", residentMegabytes(app.processId()));
            std::printf("idle wake-ups: %.1f per second over %d s (the activity poll: 1 per second)\n",
                        double(after - before) / idleSeconds, idleSeconds);
        }
        app.terminate();
        app.waitForFinished();
    }
    std::sort(startMilliseconds.begin(), startMilliseconds.end());
    std::printf("start to tray icon: median %.0f ms, best %.0f ms over %d starts (target under 300 ms)\n",
                startMilliseconds.at(startMilliseconds.size() / 2), startMilliseconds.constFirst(), starts);
    awaitTask(keychain.remove(Authentication::accessTokenKey));
    return 0;
}
