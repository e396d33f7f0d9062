#pragma once

// The stop's threads: how many cores the process may run on, and the lower priority that keeps
// the desktop and the chat responsive while the stop decodes and encodes a whole recording.
namespace BackgroundThreads {

// The cores this process may run on (its affinity mask, as a container or taskset sets it), at
// least one.
int availableCores();

// Lowers the calling thread's scheduling priority by `niceIncrement` (Linux keeps a nice value
// per thread) and names it (at most 15 characters), so that tools and benchmarks tell the stages
// apart; threads it starts afterwards, such as a codec's worker threads, inherit both.
void enterBackground(const char *name, int niceIncrement = 10);

} // namespace BackgroundThreads
