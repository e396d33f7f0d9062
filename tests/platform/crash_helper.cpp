// Installs the crash handler with reports kept in argv[1], then dies of SIGABRT.
#include "platform/reporting/linux/DsnCrashReporter.h"

#include <QCoreApplication>

#include <cstdlib>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc < 2)
        return 2;
    DsnCrashReporter reporter({QString(), QString::fromLocal8Bit(argv[1]), false});
    reporter.start();
    std::abort();
}
