// The meeting detection's window-list poll on a Wayland session, read from the AT-SPI bus with 50
// applications on it (each a Qt window on native Wayland):
//   scripts/test-session.sh kde build/bench/bench_atspiwindowpoll
// The poll runs once a second, so its CPU time per poll is its CPU time per second (target under
// 5 ms). The applications' own time answering the poll is reported beside it.

#include "BenchSupport.h"
#include "platform/accessibility/linux/AtspiShareableContent.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int applicationCount = 50;
constexpr int polls = 100;
constexpr int timeoutMilliseconds = 60000;

// CPU seconds (user + system) of another process, from /proc.
double cpuSecondsOf(qint64 processId)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(processId));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The fields after the command's closing parenthesis: state is the first, utime the 12th.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 1).trimmed().split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

QList<ShareableWindow> onScreenWindows(AtspiShareableContent &content)
{
    return content.current({.excludeDesktopWindows = true, .onScreenWindowsOnly = true}).windows;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "runs on a Wayland test desktop: scripts/test-session.sh kde %s\n", argv[0]);
        return 1;
    }
    BenchSupport::printLoad();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    std::vector<std::unique_ptr<QProcess>> windows;
    for (int index = 0; index < applicationCount; ++index) {
        auto window = std::make_unique<QProcess>();
        window->setProcessEnvironment(environment);
        window->start(QStringLiteral(CORVANE_TEST_ACCESSIBLE_WINDOW),
                      {QStringLiteral("bench-app-%1").arg(index), QStringLiteral("Bench window %1").arg(index)});
        if (!window->waitForStarted()) {
            std::fprintf(stderr, "the test window does not start\n");
            return 1;
        }
        windows.push_back(std::move(window));
    }

    // Every application's window is on the bus before the polls are timed.
    AtspiShareableContent content(nullptr, true);
    QElapsedTimer waiting;
    waiting.start();
    qsizetype listed = 0;
    while ((listed = onScreenWindows(content).size()) < applicationCount) {
        if (waiting.hasExpired(timeoutMilliseconds)) {
            std::fprintf(stderr, "only %lld of %d windows on the bus after %d ms\n", qlonglong(listed), applicationCount,
                         timeoutMilliseconds);
            return 1;
        }
        QEventLoop loop;
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
        loop.exec();
    }

    const auto applicationsCpuSeconds = [&] {
        double total = 0;
        for (const std::unique_ptr<QProcess> &window : windows)
            total += cpuSecondsOf(window->processId());
        return total;
    };
    const double ownBefore = BenchSupport::processCpuSeconds();
    const double applicationsBefore = applicationsCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    for (int poll = 0; poll < polls; ++poll)
        listed = onScreenWindows(content).size();
    const double wallMilliseconds = clock.nsecsElapsed() / 1e6 / polls;
    const double ownMilliseconds = (BenchSupport::processCpuSeconds() - ownBefore) * 1000 / polls;
    const double applicationsMilliseconds = (applicationsCpuSeconds() - applicationsBefore) * 1000 / polls;
    std::printf("AT-SPI window-list poll, %lld windows of %d applications, %d polls: %.2f ms CPU per poll in the poller "
                "(once a second: %.2f ms CPU a second, target under 5 ms), %.2f ms wall, %.2f ms CPU in the applications answering\n",
                qlonglong(listed), applicationCount, polls, ownMilliseconds, ownMilliseconds, wallMilliseconds, applicationsMilliseconds);

    for (const std::unique_ptr<QProcess> &window : windows) {
        window->terminate();
        window->waitForFinished();
    }
    return 0;
}
