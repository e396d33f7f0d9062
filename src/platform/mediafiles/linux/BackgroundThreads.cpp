/*
 * Counts the cores open to the process and turns the calling thread into a named, lower-priority
 * one.
 */
#include "platform/mediafiles/linux/BackgroundThreads.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

void nameThisThread(const char *name)
{
    char shortName[16] = {};
    // Copies at most 15 bytes; the zeroed last byte ends the string.
    std::strncpy(shortName, name, sizeof shortName - 1);
    pthread_setname_np(pthread_self(), shortName);
}

} // namespace

namespace BackgroundThreads {

int availableCores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&cores));
}

void enterBackground(const char *name, int niceIncrement)
{
    const pid_t thread = gettid();
    // getpriority() can return -1 as a valid nice value, so only errno tells an error apart.
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, id_t(thread));
    if (errno == 0)
        setpriority(PRIO_PROCESS, id_t(thread), std::min(19, current + niceIncrement));
    nameThisThread(name);
}

} // namespace BackgroundThreads
