// Writes one debug and one info entry of the category "ServerAPI" through Log, with the logging
// rules that the process was started with.

#include "diagnostics/Log.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    const QCoreApplication application(argc, argv);
    Log::debug(QStringLiteral("debug probe"), QStringLiteral("ServerAPI"));
    Log::info(QStringLiteral("info probe"), QStringLiteral("ServerAPI"));
    return 0;
}
