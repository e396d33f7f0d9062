#pragma once

#include "capture/PermissionsWindowPresenter.h"

#include <QObject>

#include <memory>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

// The onboarding window that walks through the four privacy permissions (PermissionsView of
// Corvane.Shell): 800 x 460 and fixed, centred on the primary screen, without a title bar (the
// view closes it and moves it by its background), never minimised or maximised. Each controller
// makes and owns its own window; the view in it is made when it is first shown. While one
// controller's window is on screen, a request to any controller brings that window to the front
// instead of opening a second, identical one. Lives on the GUI thread.
class PermissionsWindowController : public QObject, public PermissionsWindowPresenter
{
    Q_OBJECT

public:
    // The engine must outlive the controller.
    explicit PermissionsWindowController(QQmlEngine &engine, QObject *parent = nullptr);
    ~PermissionsWindowController() override;

    // Shows the window, or the one already open, and brings it to the front.
    void showWindow();
    QQuickWindow *window() const { return m_window.get(); }

    // Shows the window and gives it the keyboard.
    void showPermissionsWindow() override;

private:
    void ensureView();
    // The permissions window that some controller has on screen, if any.
    static QQuickWindow *openWindow();

    QQmlEngine &m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem *m_view = nullptr;
};
