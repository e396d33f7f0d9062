/*
 * Waits by running Qt's event loop, so signals and timers are still delivered meanwhile.
 */
#include "PanelBenchWaits.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>

#include <algorithm>

namespace PanelBenchWaits {

bool waitFor(QSignalSpy &spy, int timeoutMilliseconds)
{
    return !spy.isEmpty() || spy.wait(timeoutMilliseconds);
}

void pause(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    // An even count gives the upper middle, {1, 2, 3, 4} giving 3; the list must not be empty.
    return values.at(values.size() / 2);
}

} // namespace PanelBenchWaits
