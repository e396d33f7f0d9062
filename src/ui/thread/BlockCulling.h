#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

// Tells the blocks of a long reply whether they are near the part of the list on screen: each
// child of `column` with an `onScreen` property gets it set once a frame, so that views far off
// screen can leave the scene graph, which otherwise visits every one of them each frame.
class BlockCulling : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *column READ column WRITE setColumn NOTIFY columnChanged)

public:
    // Blocks this close to the visible part count as on screen, so that scrolling shows no gap.
    static constexpr qreal marginPixels = 300;

    explicit BlockCulling(QObject *parent = nullptr);

    QQuickItem *column() const { return m_column; }
    void setColumn(QQuickItem *column);

signals:
    void columnChanged();

private:
    void watchWindow();
    void update();
    // The part of the column that the window shows, inside the list it scrolls in.
    QRectF visibleRect() const;

    QPointer<QQuickItem> m_column;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_windowConnection;
    QMetaObject::Connection m_frameConnection;
};
