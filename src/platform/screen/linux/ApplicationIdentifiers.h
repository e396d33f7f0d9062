#pragma once

#include <QString>

// The one table from what X11 tells about an application (its desktop-file id or WM_CLASS) to the
// reverse-DNS identifiers the rest of the application tests for.
class ApplicationIdentifiers
{
public:
    ApplicationIdentifiers() = delete;

    // A desktop-file id (with or without ".desktop") or a WM_CLASS name; unknown names come back as given.
    static QString translate(const QString &desktopFileIdOrClass);
    // Whether the table has the name.
    static bool isKnown(const QString &desktopFileIdOrClass);
};
