/*
 * Grabs key combinations on a running X display and checks which ones come back as released
 * signals when a second client types them through XTEST. That client has a connection of its own,
 * so its keys pass through the server like those of a real keyboard, and it can also hold a grab
 * that competes with the one under test. Pressed keys and locks belong to the display and outlast
 * a test, so whatever a test presses it also has to release.
 */
#include "platform/desktop/linux/X11GlobalShortcuts.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <cstdlib>

namespace {

// Keysyms say what a key means; OtherClient turns them into the keycodes of the current layout
// before it types.
constexpr xcb_keysym_t altKeysym = 0xffe9;
constexpr xcb_keysym_t shiftKeysym = 0xffe1;
constexpr xcb_keysym_t spaceKeysym = 0x20;
constexpr xcb_keysym_t capsLockKeysym = 0xffe5;
constexpr xcb_keysym_t numLockKeysym = 0xff7f;
constexpr xcb_keysym_t f5Keysym = 0xffc2;
constexpr xcb_keysym_t f7Keysym = 0xffc4;

const QKeyCombination altSpace(Qt::AltModifier, Qt::Key_Space);
const QKeyCombination altShiftSpace(Qt::AltModifier | Qt::ShiftModifier, Qt::Key_Space);

// Another client on the display: types through XTEST and holds grabs of its own.
class OtherClient
{
public:
    // The symbol table is built from the connection, so m_connection has to stay declared before
    // m_symbols. The null name makes xcb take the display from DISPLAY.
    OtherClient() : m_connection(xcb_connect(nullptr, nullptr)), m_symbols(xcb_key_symbols_alloc(m_connection)) {}
    ~OtherClient()
    {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }

    // Gives the first keycode that carries the keysym, or 0 if the layout has none. The library
    // allocates the list, so it is freed here; freeing null is harmless.
    xcb_keycode_t keycode(xcb_keysym_t keysym)
    {
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        return code;
    }
    void press(xcb_keysym_t keysym) { send(XCB_KEY_PRESS, keysym); }
    void release(xcb_keysym_t keysym) { send(XCB_KEY_RELEASE, keysym); }
    void tap(xcb_keysym_t keysym)
    {
        press(keysym);
        release(keysym);
    }
    // Grabs on the root window and waits for the server's verdict. The server drops the grab when
    // this client disconnects.
    bool grab(xcb_keysym_t keysym, uint16_t modifiers)
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        xcb_generic_error_t *error = xcb_request_check(
            m_connection, xcb_grab_key_checked(m_connection, 1, screen->root, modifiers, keycode(keysym), XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }

private:
    void send(uint8_t type, xcb_keysym_t keysym)
    {
        xcb_test_fake_input(m_connection, type, keycode(keysym), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        // Without the flush the event could stay in the output buffer while the test waits for its
        // effect.
        xcb_flush(m_connection);
    }

    xcb_connection_t *m_connection;
    xcb_key_symbols_t *m_symbols;
};

} // namespace

class TestX11GlobalShortcuts : public QObject
{
    Q_OBJECT

private slots:
    void releaseOfTheCombinationIsReportedOnce_data()
    {
        // A lock that is on becomes part of the modifier state, and an X grab matches that state
        // exactly, so the combination has to be caught with the locks as well. The value 0 means
        // that no lock key is tapped.
        QTest::addColumn<xcb_keysym_t>("lockKey");
        QTest::newRow("no lock key") << xcb_keysym_t(0);
        QTest::newRow("Caps Lock on") << capsLockKeysym;
        QTest::newRow("Num Lock on") << numLockKeysym;
    }

    void releaseOfTheCombinationIsReportedOnce()
    {
        QFETCH(xcb_keysym_t, lockKey);
        X11GlobalShortcuts shortcuts;
        QVERIFY(shortcuts.grab(altSpace, {}));
        QVERIFY(shortcuts.grab(altShiftSpace, {}));
        QSignalSpy released(&shortcuts, &GlobalShortcuts::released);
        OtherClient keyboard;
        if (lockKey)
            keyboard.tap(lockKey);
        // The lock stays on for the next test otherwise.
        const auto unlock = qScopeGuard([&] {
            // Runs at the end of the scope, even when a failed check returns early, and before
            // keyboard, declared earlier, closes its connection.
            if (lockKey)
                keyboard.tap(lockKey);
        });

        keyboard.press(altKeysym);
        keyboard.press(spaceKeysym);
        // Nothing while the key is down.
        QVERIFY(!released.wait(300));
        keyboard.release(spaceKeysym);
        keyboard.release(altKeysym);
        QVERIFY(released.wait());
        // Two keys are let go, but the combination counts as released once.
        QCOMPARE(released.size(), 1);
        QCOMPARE(released.at(0).at(0).value<QKeyCombination>(), altSpace);
    }

    void shiftSelectsTheOtherCombinationAndLettingGoOfAltFirstStillCounts()
    {
        X11GlobalShortcuts shortcuts;
        QVERIFY(shortcuts.grab(altSpace, {}));
        QVERIFY(shortcuts.grab(altShiftSpace, {}));
        QSignalSpy released(&shortcuts, &GlobalShortcuts::released);
        OtherClient keyboard;

        keyboard.press(altKeysym);
        keyboard.press(shiftKeysym);
        keyboard.press(spaceKeysym);
        // Shift and Alt are up before Space is, so the state at the last release no longer shows
        // them. The combination has to be remembered from the press.
        keyboard.release(shiftKeysym);
        keyboard.release(altKeysym);
        keyboard.release(spaceKeysym);
        QVERIFY(released.wait());
        QCOMPARE(released.at(0).at(0).value<QKeyCombination>(), altShiftSpace);
    }

    void ungrabbedCombinationIsNoLongerReported()
    {
        // Once given back, a key goes to the focused window: one that no window manager binds.
        const QKeyCombination shiftF7(Qt::ShiftModifier, Qt::Key_F7);
        X11GlobalShortcuts shortcuts;
        QVERIFY(shortcuts.grab(shiftF7, {}));
        shortcuts.ungrab(shiftF7);
        QSignalSpy released(&shortcuts, &GlobalShortcuts::released);
        OtherClient keyboard;
        keyboard.press(shiftKeysym);
        keyboard.tap(f7Keysym);
        keyboard.release(shiftKeysym);
        QVERIFY(!released.wait(300));
    }

    void combinationHeldByAnotherProgramIsRefusedAndLogged()
    {
        // Has to live to the end of the test, because its grab would vanish with it and the one
        // below could succeed.
        OtherClient holder;
        QVERIFY(holder.grab(f5Keysym, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
        X11GlobalShortcuts shortcuts;
        // Has to be announced before the grab that logs it; Qt Test fails the test if the message
        // does not come.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("refused for Ctrl\\+Alt\\+F5")));
        QVERIFY(!shortcuts.grab(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_F5), {}));
    }
};

QTEST_GUILESS_MAIN(TestX11GlobalShortcuts)
#include "tst_x11globalshortcuts.moc"
