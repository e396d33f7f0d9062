#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// The icons of the installed applications, by application identifier (as the running
// applications carry them).
class ApplicationIcons
{
public:
    virtual ~ApplicationIcons() = default;

    // The application's icon drawn at `size`; null when the desktop knows no such application or
    // no icon for it.
    virtual QImage icon(const QString &applicationIdentifier, QSize size) = 0;
};
