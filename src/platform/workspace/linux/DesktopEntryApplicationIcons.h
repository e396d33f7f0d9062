#pragma once

#include "platform/workspace/ApplicationIcons.h"

#include <QHash>
#include <QStringList>

// Finds an application's desktop entry (the .desktop file in the XDG application folders whose
// id, or whose StartupWMClass, stands for the identifier) and draws the entry's Icon from the icon
// theme, a file path, or the legacy pixmaps folder. Entries are read once, on the first request.
class DesktopEntryApplicationIcons final : public ApplicationIcons
{
public:
    // The application folders to search, most important first; the XDG ones when empty.
    explicit DesktopEntryApplicationIcons(QStringList applicationDirectories = {});

    QImage icon(const QString &applicationIdentifier, QSize size) override;

private:
    void readEntries();

    QStringList m_directories;
    bool m_isRead = false;
    QHash<QString, QString> m_iconByIdentifier; // the entry's Icon value
};
