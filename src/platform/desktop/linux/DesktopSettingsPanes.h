#pragma once

#include "platform/desktop/SettingsPanes.h"

#include <QString>
#include <QStringList>

// The settings programs of the common desktops, chosen by XDG_CURRENT_DESKTOP; a standalone mixer
// (pavucontrol) stands in for the sound page elsewhere.
class DesktopSettingsPanes final : public SettingsPanes
{
public:
    bool open(Pane pane) override;

    // The program and its arguments for `pane` on `desktop` (a XDG_CURRENT_DESKTOP value), in the
    // order to try them.
    static QList<QStringList> candidates(Pane pane, const QString &desktop);
};
