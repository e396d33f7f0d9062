#include "X11TestWindow.h"
#include "platform/workspace/linux/X11Workspace.h"

#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// Sets _NET_ACTIVE_WINDOW as a window manager would, and returns once the server has sent the
// change to every client that listens.
void setActiveWindow(xcb_window_t window)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const char *name = "_NET_ACTIVE_WINDOW";
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, atom->atom, XCB_ATOM_WINDOW, 32, 1, &window);
    std::free(atom);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

} // namespace

class TestX11Workspace : public QObject
{
    Q_OBJECT

private slots:
    void activationIsNoticedWhenAQueryReadItsEvent()
    {
        X11TestWindow other({.title = QStringLiteral("Other"), .instanceName = "other", .className = "CorvaneOther", .pid = 4242});
        QVERIFY(other.waitUntilShown());
        setActiveWindow(XCB_WINDOW_NONE);
        X11Workspace workspace;
        QSignalSpy activations(&workspace, &Workspace::applicationActivated);

        // The change arrives while a query waits for its own reply: xcb keeps the event in its
        // queue and the socket is empty again, so only a look at that queue finds it.
        setActiveWindow(other.id());
        QCOMPARE(workspace.frontmostApplication().value_or(RunningApplication()).processID, 4242);

        QVERIFY(activations.wait(3000));
        const auto activated = activations.constFirst().constFirst().value<WorkspaceNotification>();
        QCOMPARE(activated.application.value_or(RunningApplication()).processID, 4242);
    }
};

QTEST_GUILESS_MAIN(TestX11Workspace)
#include "tst_x11workspace.moc"
