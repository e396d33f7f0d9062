/*
 * Builds an ordered list of settings programs for a pane and starts the first one that is
 * installed and launches.
 */
#include "platform/desktop/linux/DesktopSettingsPanes.h"

#include <QProcess>
#include <QStandardPaths>

QList<QStringList> DesktopSettingsPanes::candidates(Pane pane, const QString &desktop)
{
    // The variable can hold several names: "ubuntu:GNOME" becomes ubuntu and gnome, so the KDE
    // entry is left out and gnome-control-center comes first.
    const QStringList desktops = desktop.toLower().split(u':', Qt::SkipEmptyParts);
    const bool isKde = desktops.contains(QStringLiteral("kde"));
    QList<QStringList> programs;
    switch (pane) {
    case Pane::sound:
        if (isKde)
            programs.append({QStringLiteral("systemsettings"), QStringLiteral("kcm_pulseaudio")});
        programs.append({QStringLiteral("gnome-control-center"), QStringLiteral("sound")});
        programs.append({QStringLiteral("pavucontrol")});
        break;
    case Pane::accessibility:
        if (isKde)
            programs.append({QStringLiteral("systemsettings"), QStringLiteral("kcm_access")});
        programs.append({QStringLiteral("gnome-control-center"), QStringLiteral("universal-access")});
        break;
    }
    return programs;
}

bool DesktopSettingsPanes::open(Pane pane)
{
    // Iterates over copies, because takeFirst() removes the program name and leaves just its
    // arguments for startDetached().
    for (QStringList program : candidates(pane, qEnvironmentVariable("XDG_CURRENT_DESKTOP"))) {
        const QString executable = QStandardPaths::findExecutable(program.takeFirst());
        // A program that is missing or fails to start passes the turn to the next candidate.
        if (!executable.isEmpty() && QProcess::startDetached(executable, program))
            return true;
    }
    return false;
}
