// The meeting detection's window-list poll on a Wayland session, read from the AT-SPI bus with 50
// applications on it (each a Qt window on native Wayland):
//   scripts/test-session.sh kde build/bench/bench_atspiwindowpoll
// The poll runs once a second (target under 5 ms CPU a second). Polls read the frames kept from
// AT-SPI's events; every application is read again on a slow interval, whose share a second is
// added. The applications' own time answering is reported beside it.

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
constexpr int fullReadings = 10;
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

    // A reading of everything, as a new reader's first poll does.
    const double fullBefore = BenchSupport::processCpuSeconds();
    const double applicationsFullBefore = applicationsCpuSeconds();
    clock.restart();
    for (int reading = 0; reading < fullReadings; ++reading) {
        AtspiShareableContent fresh(nullptr, true);
        onScreenWindows(fresh);
    }
    const double fullWallMilliseconds = clock.nsecsElapsed() / 1e6 / fullReadings;
    const double fullMilliseconds = (BenchSupport::processCpuSeconds() - fullBefore) * 1000 / fullReadings;
    const double applicationsFullMilliseconds = (applicationsCpuSeconds() - applicationsFullBefore) * 1000 / fullReadings;
    const double fullReadingsASecond = 1000.0 / AtspiDesktop::fullReadingIntervalMilliseconds;
    std::printf("AT-SPI window-list poll, %lld windows of %d applications, %d polls: %.2f ms CPU per poll in the poller, "
                "%.2f ms wall, %.2f ms CPU in the applications answering; a full reading every %lld s: %.2f ms CPU, %.2f ms wall, "
                "%.2f ms CPU in the applications; once a second: %.2f ms CPU a second in the poller (target under 5 ms)\n",
                qlonglong(listed), applicationCount, polls, ownMilliseconds, wallMilliseconds, applicationsMilliseconds,
                qlonglong(AtspiDesktop::fullReadingIntervalMilliseconds / 1000), fullMilliseconds, fullWallMilliseconds,
                applicationsFullMilliseconds, ownMilliseconds + fullMilliseconds * fullReadingsASecond);

    for (const std::unique_ptr<QProcess> &window : windows) {
        window->terminate();
        window->waitForFinished();
    }
    return 0;
}
