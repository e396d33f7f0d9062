#pragma once

#include "platform/desktop/StatusItem.h"

class QSystemTrayIcon;

// The icon in the desktop's system tray (XEmbed or StatusNotifierItem, whichever the desktop hosts).
class TrayStatusItem final : public StatusItem
{
    Q_OBJECT

public:
    explicit TrayStatusItem(QObject *parent = nullptr);

    void show(const QString &title, const QIcon &image) override;
    void hide() override;
    bool isVisible() const override;
    std::optional<QRect> geometry() const override;

private:
    QSystemTrayIcon *m_icon;
};
