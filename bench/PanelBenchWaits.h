#pragma once

#include <QList>

class QSignalSpy;

// What the benchmarks of the installed program's panels wait with: signals, pauses that let the
// desktop settle, and the median of their samples.
namespace PanelBenchWaits {

// True once the spy has caught its signal, also when it did before the call.
bool waitFor(QSignalSpy &spy, int timeoutMilliseconds);
// Runs the event loop for that long.
void pause(int milliseconds);
double median(QList<double> values);

} // namespace PanelBenchWaits
