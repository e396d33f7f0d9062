#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

// A popover in a window of its own, so that it can reach beyond the panel: opened below its
// anchor with its arrow on the anchor's bottom edge (above it, arrow down, when the screen has no
// room below). A press anywhere else in the application, Escape, the application losing the
// focus or the anchor's window hiding closes it; a press on the anchor is left to the anchor.
class Popover : public QQuickWindow
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *anchorItem READ anchorItem WRITE setAnchorItem NOTIFY anchorItemChanged)
    Q_PROPERTY(bool arrowOnTop READ arrowOnTop NOTIFY placementChanged)
    // The arrow's tip, from the popover's left edge.
    Q_PROPERTY(qreal arrowX READ arrowX NOTIFY placementChanged)
    Q_PROPERTY(qreal arrowHeight READ arrowHeight CONSTANT)
    Q_PROPERTY(qreal bodyRadius READ bodyRadius CONSTANT)

public:
    explicit Popover(QWindow *parent = nullptr);
    ~Popover() override;

    QQuickItem *anchorItem() const { return m_anchorItem; }
    void setAnchorItem(QQuickItem *anchorItem);
    bool arrowOnTop() const { return m_arrowOnTop; }
    qreal arrowX() const { return m_arrowX; }
    static constexpr qreal arrowHeight() { return 8; }
    static constexpr qreal bodyRadius() { return 6; }

    Q_INVOKABLE void open();

signals:
    void anchorItemChanged();
    void placementChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void place();
    bool isOnAnchor(QObject *window, QPointF position) const;

    QPointer<QQuickItem> m_anchorItem;
    QMetaObject::Connection m_anchorWindowHidden;
    bool m_arrowOnTop = true;
    qreal m_arrowX = 0;
};
