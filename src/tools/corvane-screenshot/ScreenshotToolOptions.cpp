/*
 * Sorts the arguments in one pass, options and file in any order, and gives up at the first one it
 * cannot place.
 */
#include "tools/corvane-screenshot/ScreenshotToolOptions.h"

std::optional<ScreenshotToolOptions> ScreenshotToolOptions::parse(const QStringList &arguments)
{
    ScreenshotToolOptions options;
    bool hasPath = false;
    for (const QString &argument : arguments) {
        if (argument == u"-W") {
            options.mode = Mode::Window;
        } else if (argument == u"-i" || argument == u"-r") {
            continue;
        } else if (argument.startsWith(u'-') || hasPath) {
            // A lone "-" ends here too, so a file name with a leading dash has to be written like
            // "./-a.png".
            return std::nullopt;
        } else {
            options.outputPath = argument;
            hasPath = true;
        }
    }
    // An empty argument passes the loop as the path and is caught here.
    if (!hasPath || options.outputPath.isEmpty())
        return std::nullopt;
    return options;
}

QString ScreenshotToolOptions::usage()
{
    return QStringLiteral("usage: corvane-screenshot [-W] -i [-r] <file.png>\n"
                          "  Drag over the region to capture (with -W: click a window); Escape cancels.\n");
}
