/*
 * Controls whether a program starts at login through one desktop entry file, whose path comes from
 * the application id. registerItem writes the entry with its Exec value quoted; status parses the
 * file and undoes that quoting to check that the program can still be run. Nothing is cached
 * between calls, so a change made to the file elsewhere shows at the next status call. Failures to
 * write or remove the entry throw TextError.
 */
#include "platform/desktop/linux/XdgAutostartLoginItem.h"

#include "diagnostics/TextError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Quotes a path for a desktop entry's Exec key, as freedesktop.org's desktop-entry format asks.
QString quotedForExec(const QString &path)
{
    // Two layers are applied, which programOf undoes in reverse order: /opt/a$b becomes /opt/a\$b
    // in the loop, then /opt/a\\$b once backslashes are doubled.
    QString escaped;
    for (const QChar character : path) {
        if (character == u'"' || character == u'`' || character == u'$' || character == u'\\')
            escaped += u'\\';
        escaped += character;
    }
    // The entry's values are unescaped once more for backslashes.
    escaped.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return u'"' + escaped + u'"';
}

// The program of an Exec value: its first word, with the quoting above undone.
QString programOf(const QString &exec)
{
    QString value = exec;
    // The doubling has to go first, so that the loop below meets single backslashes as escapes.
    value.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    if (!value.startsWith(u'"'))
        return value.section(u' ', 0, 0);
    QString program;
    for (qsizetype index = 1; index < value.size(); ++index) {
        const QChar character = value.at(index);
        if (character == u'\\' && index + 1 < value.size()) {
            program += value.at(++index);
            continue;
        }
        if (character == u'"')
            break;
        program += character;
    }
    return program;
}

} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(QString applicationId, QString executablePath)
    : m_applicationId(std::move(applicationId)), m_executablePath(std::move(executablePath))
{
}

QString XdgAutostartLoginItem::entryPath() const
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart/")
           + m_applicationId + QStringLiteral(".desktop");
}

LoginItem::Status XdgAutostartLoginItem::status()
{
    QFile entry(entryPath());
    // An entry that exists but cannot be opened also counts as not registered.
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text))
        return Status::notRegistered;
    bool inMainGroup = false;
    bool switchedOff = false;
    QString exec;
    while (!entry.atEnd()) {
        const QString line = QString::fromUtf8(entry.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inMainGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup)
            continue;
        const QString key = line.section(u'=', 0, 0).trimmed();
        // Everything after the first = is kept, so a path that contains = stays whole.
        const QString value = line.section(u'=', 1).trimmed();
        if (key == QStringLiteral("Hidden") && value == QStringLiteral("true"))
            switchedOff = true;
        else if (key == QStringLiteral("X-GNOME-Autostart-enabled") && value == QStringLiteral("false"))
            switchedOff = true;
        else if (key == QStringLiteral("Exec"))
            exec = value;
    }
    // Being switched off wins over a missing program, so this comes before the program check.
    if (switchedOff)
        return Status::requiresApproval;
    const QString program = programOf(exec);
    // An absolute path is tested directly; other names are searched for in PATH.
    const bool programExists = QFileInfo(program).isAbsolute() ? QFileInfo(program).isExecutable()
                                                               : !QStandardPaths::findExecutable(program).isEmpty();
    return programExists ? Status::enabled : Status::notFound;
}

void XdgAutostartLoginItem::registerItem()
{
    const QString path = entryPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw TextError(QStringLiteral("cannot create the autostart folder for ") + path);
    // QSaveFile writes to a temporary file and replaces the entry at commit, so a failure leaves
    // an earlier entry as it was. On success an entry that was switched off is overwritten and
    // loses that mark.
    QSaveFile entry(path);
    if (!entry.open(QIODevice::WriteOnly | QIODevice::Text))
        throw TextError(QStringLiteral("cannot write ") + path + QStringLiteral(": ") + entry.errorString());
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Corvane\nIcon=") + m_applicationId
                         + QStringLiteral("\nExec=") + quotedForExec(m_executablePath)
                         + QStringLiteral("\nX-GNOME-Autostart-enabled=true\n");
    entry.write(text.toUtf8());
    // An error in the write above surfaces here, as commit then returns false.
    if (!entry.commit())
        throw TextError(QStringLiteral("cannot write ") + path + QStringLiteral(": ") + entry.errorString());
}

void XdgAutostartLoginItem::unregisterItem()
{
    QFile entry(entryPath());
    // An absent entry counts as success, so the call can be repeated.
    if (entry.exists() && !entry.remove())
        throw TextError(QStringLiteral("cannot remove ") + entry.fileName() + QStringLiteral(": ") + entry.errorString());
}
