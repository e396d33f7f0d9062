/*
 * Maps application identifiers to the Icon values of desktop entries and draws an icon from them
 * on request. The first request scans the application folders and fills the map; later ones only
 * look there. The picture itself is resolved anew on each request, so the map holds names and
 * paths, not images.
 */
#include "platform/workspace/linux/DesktopEntryApplicationIcons.h"

#include "platform/screen/linux/ApplicationIdentifiers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QStandardPaths>

namespace {

// An empty field means that the key was absent or had no value.
struct DesktopEntry
{
    QString icon;
    QString startupWmClass;
};

// The keys of the [Desktop Entry] group that matter here; localised variants are left aside.
DesktopEntry readEntry(const QString &path)
{
    DesktopEntry entry;
    QFile file(path);
    // An unreadable file gives an empty entry, which readEntries() skips for its lack of an icon.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entry;
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            // Other groups, such as those of desktop actions, can have an Icon of their own, which
            // must not replace the application's.
            inMainGroup = line == u"[Desktop Entry]";
            continue;
        }
        if (!inMainGroup)
            continue;
        // Only the first "=" separates, so "Icon=a=b" gives the value "a=b". A localised key such
        // as "Icon[de]" matches neither name below.
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == u"Icon")
            entry.icon = value;
        else if (key == u"StartupWMClass")
            entry.startupWmClass = value;
    }
    return entry;
}

QIcon iconFor(const QString &name)
{
    // An absolute path bypasses the theme; other names go to the theme first and then to the
    // pixmaps folder.
    if (QFileInfo(name).isAbsolute())
        return QIcon(name);
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    // The order decides between several files: for "foo", foo.svg wins over foo.png, and that over
    // foo.xpm.
    for (const char *suffix : {".svg", ".png", ".xpm"}) {
        const QString pixmap = QStringLiteral("/usr/share/pixmaps/") + name + QLatin1String(suffix);
        if (QFileInfo::exists(pixmap))
            return QIcon(pixmap);
    }
    return {};
}

} // namespace

DesktopEntryApplicationIcons::DesktopEntryApplicationIcons(QStringList applicationDirectories)
    : m_directories(applicationDirectories.isEmpty() ? QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)
                                                     : std::move(applicationDirectories))
{
}

void DesktopEntryApplicationIcons::readEntries()
{
    // Set whatever the scan finds, so an empty result is not scanned for again, and entries added
    // later are not seen by this object.
    m_isRead = true;
    for (const QString &directory : std::as_const(m_directories)) {
        QDirIterator files(directory, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            // Subfolders are part of the id: kde/foo.desktop becomes "kde-foo.desktop", suffix
            // included, before it is translated.
            const QString path = files.next();
            // The desktop-file id: the path below the folder with "/" as "-".
            const QString id = QDir(directory).relativeFilePath(path).replace(u'/', u'-');
            const DesktopEntry entry = readEntry(path);
            // An entry without an icon claims no identifier, so a later folder can still supply
            // one.
            if (entry.icon.isEmpty())
                continue;
            // The first entry found for an identifier holds: an earlier folder overrides a later one.
            for (const QString &name : {id, entry.startupWmClass}) {
                // Both names pass through the same translation, so one entry can be found under
                // two identifiers. The map's keys must have the form in which callers give
                // identifiers, since icon() looks them up unchanged.
                const QString identifier = ApplicationIdentifiers::translate(name);
                if (!name.isEmpty() && !m_iconByIdentifier.contains(identifier))
                    m_iconByIdentifier.insert(identifier, entry.icon);
            }
        }
    }
}

QImage DesktopEntryApplicationIcons::icon(const QString &applicationIdentifier, QSize size)
{
    if (!m_isRead)
        readEntries();
    const auto found = m_iconByIdentifier.constFind(applicationIdentifier);
    if (found == m_iconByIdentifier.constEnd())
        return {};
    const QIcon icon = iconFor(*found);
    return icon.isNull() ? QImage() : icon.pixmap(size).toImage();
}
