// The local development backend on 127.0.0.1:3000, where the settings' local switch points.
//   corvane-devserver [--port N] [--storage DIR] [--discard-bodies] [--appcast-version V]

#include "DevelopmentRoutes.h"
#include "LoopbackBackend.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Corvane's local development backend"));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1."), QStringLiteral("port"),
                                        QStringLiteral("3000"));
    const QCommandLineOption storageOption(QStringLiteral("storage"), QStringLiteral("Folder for uploads and recordings."),
                                           QStringLiteral("folder"), QDir::current().filePath(QStringLiteral("devserver-files")));
    const QCommandLineOption discardOption(QStringLiteral("discard-bodies"),
                                           QStringLiteral("Count uploaded bytes without keeping them."));
    const QCommandLineOption appcastOption(QStringLiteral("appcast-version"),
                                           QStringLiteral("The build that the update feed /appcast.xml offers."),
                                           QStringLiteral("version"), QStringLiteral("0.1.0"));
    parser.addOptions({portOption, storageOption, discardOption, appcastOption});
    parser.process(application);

    LoopbackBackend backend;
    DevelopmentRoutes::Options options;
    options.appcastVersion = parser.value(appcastOption);
    if (parser.isSet(discardOption))
        backend.setBodyLimit(0);
    else
        options.storageDirectory = parser.value(storageOption);
    const DevelopmentRoutes routes(backend, options);
    if (!backend.listen(quint16(parser.value(portOption).toUInt()))) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%s\n", qPrintable(parser.value(portOption)));
        return 1;
    }
    std::printf("listening on %s\n", qPrintable(backend.baseAddress()));
    std::fflush(stdout);
    return application.exec();
}
