#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The screenshot tool's command line: "[-W] -i [-r] <file>". -i (interactive) is the only way it
// works, -r (no window shadow) changes nothing on X11, -W selects a window instead of a region.
struct ScreenshotToolOptions
{
    enum class Mode { Region, Window };

    Mode mode = Mode::Region;
    QString outputPath;

    // None for an unknown option or a missing or second file.
    static std::optional<ScreenshotToolOptions> parse(const QStringList &arguments);
    static QString usage();
};
