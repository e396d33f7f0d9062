#pragma once

#include "platform/desktop/StatusItem.h"

// A tray icon without a tray: tests set its geometry and click it.
class FakeStatusItem final : public StatusItem
{
    Q_OBJECT

public:
    using StatusItem::StatusItem;

    void show(const QString &title, const QIcon &image) override;
    void hide() override;
    bool isVisible() const override { return m_visible; }
    std::optional<QRect> geometry() const override { return m_geometry; }

    void setGeometry(std::optional<QRect> geometry) { m_geometry = geometry; }
    void click() { emit activated(); }
    const QString &title() const { return m_title; }

private:
    bool m_visible = false;
    QString m_title;
    std::optional<QRect> m_geometry;
};
