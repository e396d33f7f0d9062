#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QWidget>

// A full-screen overlay over a still of the screen: the user drags a region, or in window mode
// clicks one of the windows, whose rectangle is lit up under the pointer. Escape cancels.
class SelectionOverlay : public QWidget
{
    Q_OBJECT

public:
    enum class Mode { Region, Window };

    // `still` shows the area `screenArea` (root coordinates); `windows` are on-screen window
    // frames, topmost first.
    SelectionOverlay(QImage still, QRect screenArea, Mode mode, QList<QRect> windows);

    // The part of the still inside a rectangle in root coordinates.
    QImage crop(const QRect &area) const;
    // Topmost window at a root point, or an empty rectangle.
    QRect windowAt(QPoint point) const;
    // The normalised rectangle between two root points; empty when it is thinner than 2 pixels.
    static QRect regionBetween(QPoint from, QPoint to);

signals:
    // In root coordinates.
    void selected(QRect area);
    void cancelled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPoint rootPoint(QPointF local) const;

    QImage m_still;
    QRect m_screenArea;
    Mode m_mode;
    QList<QRect> m_windows;
    QPoint m_pressedAt;
    bool m_dragging = false;
    QRect m_highlight;
};
