/*
 * Turns desktop-file ids and WM_CLASS names into application identifiers through a fixed table.
 * Both public methods normalise the name in the same way before the lookup, so they agree on what
 * the table has.
 */
#include "platform/screen/linux/ApplicationIdentifiers.h"

#include <QHash>

namespace {

const QHash<QString, QString> &identifiers()
{
    // Built once, on first use. Keys must be in lower case because lookups lower the name first; a
    // key with a capital would never be found. Several names may share one identifier.
    static const QHash<QString, QString> table = {
        {QStringLiteral("firefox"), QStringLiteral("org.mozilla.firefox")},
        {QStringLiteral("firefox-esr"), QStringLiteral("org.mozilla.firefox")},
        {QStringLiteral("org.mozilla.firefox"), QStringLiteral("org.mozilla.firefox")},
        {QStringLiteral("firefox-nightly"), QStringLiteral("org.mozilla.nightly")},
        {QStringLiteral("google-chrome"), QStringLiteral("com.google.Chrome")},
        {QStringLiteral("google-chrome-stable"), QStringLiteral("com.google.Chrome")},
        {QStringLiteral("chromium"), QStringLiteral("com.google.Chrome")},
        {QStringLiteral("chromium-browser"), QStringLiteral("com.google.Chrome")},
        {QStringLiteral("microsoft-edge"), QStringLiteral("com.microsoft.edgemac")},
        {QStringLiteral("microsoft-edge-stable"), QStringLiteral("com.microsoft.edgemac")},
        {QStringLiteral("zoom"), QStringLiteral("us.zoom.xos")},
        {QStringLiteral("us.zoom.zoom"), QStringLiteral("us.zoom.xos")},
        {QStringLiteral("slack"), QStringLiteral("com.tinyspeck.slackmacgap")},
        {QStringLiteral("com.slack.slack"), QStringLiteral("com.tinyspeck.slackmacgap")},
        // The Linux Figma clients (the Electron wrapper, as a package and as a Flatpak).
        {QStringLiteral("figma-linux"), QStringLiteral("com.figma.Desktop")},
        {QStringLiteral("io.github.figma_linux.figma_linux"), QStringLiteral("com.figma.Desktop")},
    };
    return table;
}

QString keyOf(const QString &desktopFileIdOrClass)
{
    QString key = desktopFileIdOrClass.trimmed();
    // The suffix is 8 characters long. Case is kept here, since translate() returns this text for
    // names the table lacks.
    if (key.endsWith(QLatin1String(".desktop")))
        key.chop(8);
    return key;
}

} // namespace

QString ApplicationIdentifiers::translate(const QString &desktopFileIdOrClass)
{
    const QString key = keyOf(desktopFileIdOrClass);
    // "Firefox.desktop" is looked up as "firefox" and gives "org.mozilla.firefox"; an unknown
    // "org.example.Viewer.desktop" gives "org.example.Viewer", without the suffix but with its
    // capital.
    return identifiers().value(key.toLower(), key);
}

bool ApplicationIdentifiers::isKnown(const QString &desktopFileIdOrClass)
{
    return identifiers().contains(keyOf(desktopFileIdOrClass).toLower());
}
