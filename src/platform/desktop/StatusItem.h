#pragma once

#include <QIcon>
#include <QObject>
#include <QRect>
#include <QString>

#include <optional>

// The application's icon in the desktop's system tray. Lives on the GUI thread.
class StatusItem : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Puts the icon into the tray, with `title` as its tooltip.
    virtual void show(const QString &title, const QIcon &image) = 0;
    virtual void hide() = 0;
    // Whether a tray holds the icon now.
    virtual bool isVisible() const = 0;
    // The icon's place on the screen in global coordinates; nothing when the tray does not tell.
    virtual std::optional<QRect> geometry() const = 0;

signals:
    // The user clicked the icon (any button, or the keyboard's activation).
    void activated();
    // The icon entered or left a tray.
    void visibleChanged(bool visible);
};
