#pragma once

#include <QQuickWindow>

#include <functional>

class QQuickItem;

// A panel that floats above other applications' windows: frameless, on top, taking the keyboard
// when shown, dragged by its background. Its owner shows and hides it (showing makes it take the
// keyboard); a close by the user or the window manager writes false into the owner's presented flag,
// while hide() leaves the flag to the owner. Escape does not close it. A regular panel is resized
// from its edges and corners, within the minimum and maximum sizes its content sets.
class FloatingPanel : public QQuickWindow
{
    Q_OBJECT

public:
    // Builds the hosted content with the panel as its window; the panel takes ownership of it.
    using ContentBuilder = std::function<QQuickItem *(FloatingPanel &panel)>;
    using PresentedSetter = std::function<void(bool isPresented)>;

    // A HUD panel (the recording toolbar) has a transparent background and cannot be resized; a
    // regular one (the chat) can. The panel is made hidden, centred horizontally on the primary
    // screen with its bottom edge 200 points below the screen's top.
    FloatingPanel(PresentedSetter setPresented, bool isHUD, int width, int height, const ContentBuilder &buildContent);
    ~FloatingPanel() override;

    bool isHUD() const { return m_isHUD; }
    QQuickItem *content() const { return m_content; }

    // Shows the panel above every other window and gives it the keyboard; a modal dialog that is
    // open stays above it.
    void makeKeyAndOrderFront();

    // The edges that a press at `position` resizes, in a panel of `size`: none inside the border.
    static Qt::Edges resizeEdgesAt(QPointF position, QSize size);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showResizeCursor(Qt::Edges edges);

    PresentedSetter m_setPresented;
    bool m_isHUD;
    QQuickItem *m_content = nullptr;
    bool m_showsResizeCursor = false;
};
