/*
 * Raises a dialog above the floating windows by giving it the same stay-on-top flag and making one
 * of them its transient parent.
 */
#include "platform/desktop/linux/DialogStacking.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace {

// The window on screen that stays on top, the focused one first (an alert over another alert).
QWindow *floatingWindowOnScreen(const QWindow *except)
{
    // Popups and tooltips are left out: they are short-lived and no fit parent for a dialog.
    const auto isFloating = [except](const QWindow *window) {
        return window && window != except && window->isVisible() && window->flags().testFlag(Qt::WindowStaysOnTopHint)
               && window->type() != Qt::Popup && window->type() != Qt::ToolTip;
    };
    if (QWindow *focused = QGuiApplication::focusWindow(); isFloating(focused))
        return focused;
    const QWindowList windows = QGuiApplication::topLevelWindows();
    // Searched from the end, so among several floating windows the last in Qt's list wins.
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        if (isFloating(*it))
            return *it;
    }
    return nullptr;
}

} // namespace

void keepAboveFloatingWindows(QWidget &dialog)
{
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Called for its side effect: it creates the native window, without which windowHandle() may
    // still be null.
    dialog.winId();
    QWindow *handle = dialog.windowHandle();
    if (!handle)
        return;
    if (QWindow *floating = floatingWindowOnScreen(handle))
        handle->setTransientParent(floating);
}
