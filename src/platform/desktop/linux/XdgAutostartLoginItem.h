#pragma once

#include "platform/desktop/LoginItem.h"

#include <QString>

// The XDG autostart entry $XDG_CONFIG_HOME/autostart/<application id>.desktop. An entry the user
// switched off (Hidden, or the GNOME enabled key false) reads as waiting for approval; one whose
// program is gone reads as not found.
class XdgAutostartLoginItem final : public LoginItem
{
public:
    XdgAutostartLoginItem(QString applicationId, QString executablePath);

    Status status() override;
    void registerItem() override;
    void unregisterItem() override;

    QString entryPath() const;

private:
    QString m_applicationId;
    QString m_executablePath;
};
