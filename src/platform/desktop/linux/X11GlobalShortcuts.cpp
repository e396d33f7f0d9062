/*
 * Grabs key combinations from the X server and announces each with released() when its key comes
 * up. grab() turns the Qt combination into a keycode and modifier mask, grabs it in every lock
 * variant and records it in m_grabs. The socket notifier then drives readEvents(), which hands
 * each event to handle() together with its successor. A press that matches a grab is remembered in
 * m_pressed, and the release of that keycode emits the signal. Grabbing and ungrabbing rely on the
 * same lock variants, which is why the Num Lock mask is set once, in the constructor.
 */
#include "platform/desktop/linux/X11GlobalShortcuts.h"

#include "diagnostics/Log.h"
#include "platform/screen/linux/XcbConnection.h"

#include <xcb/xcb_keysyms.h>

#include <QKeySequence>
#include <QSocketNotifier>

namespace {

const QString category = QStringLiteral("GlobalShortcuts");

constexpr xcb_keysym_t numLockKeysym = 0xff7f;
// The modifiers that tell combinations apart. Masking an event's state with them drops the lock
// bits: Alt with Num Lock on Mod2 arrives as 0x18 and compares as 0x08, the value stored for the
// grab.
constexpr uint16_t comparedModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

std::optional<xcb_keysym_t> keysymOf(Qt::Key key)
{
    // Must come before the printable range below, which also contains the letters and would give
    // the upper-case keysym: Key_A is 0x41, while the unshifted key carries 'a', 0x61.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return xcb_keysym_t('a' + (key - Qt::Key_A));
    // For printable ASCII, Qt's key values and the X keysyms are the same numbers.
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return xcb_keysym_t(key);
    // Function keys are consecutive in both numberings: F5 is 0xffbe + 4 = 0xffc2.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return xcb_keysym_t(0xffbe + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Escape: return 0xff1b;
    case Qt::Key_Tab: return 0xff09;
    case Qt::Key_Backspace: return 0xff08;
    case Qt::Key_Return: return 0xff0d;
    case Qt::Key_Enter: return 0xff8d;
    case Qt::Key_Insert: return 0xff63;
    case Qt::Key_Delete: return 0xffff;
    case Qt::Key_Home: return 0xff50;
    case Qt::Key_End: return 0xff57;
    case Qt::Key_Left: return 0xff51;
    case Qt::Key_Up: return 0xff52;
    case Qt::Key_Right: return 0xff53;
    case Qt::Key_Down: return 0xff54;
    case Qt::Key_PageUp: return 0xff55;
    case Qt::Key_PageDown: return 0xff56;
    default: return std::nullopt;
    }
}

uint16_t modifierMaskOf(Qt::KeyboardModifiers modifiers)
{
    uint16_t mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

QString describe(QKeyCombination combination)
{
    return QKeySequence(combination).toString(QKeySequence::PortableText);
}

// The modifier bit that Num Lock sets on this server (usually Mod2); 0 when it has none.
uint16_t numLockMaskOf(xcb_connection_t *connection, xcb_key_symbols_t *symbols)
{
    XcbReply<xcb_keycode_t> numLockCodes(xcb_key_symbols_get_keycode(symbols, numLockKeysym));
    if (!numLockCodes || *numLockCodes == XCB_NO_SYMBOL)
        return 0;
    XcbReply<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    if (!mapping)
        return 0;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    // The reply is a flat table of eight rows, Shift, Lock, Control and Mod1 to Mod5, with
    // perModifier keycodes each. With four per row, a Num Lock keycode at index 17 is in row 4, so
    // the mask is 1 << 4, Mod2. Unused slots hold 0 and cannot match, because the innermost loop
    // stops at that value.
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int index = 0; index < perModifier; ++index) {
            const xcb_keycode_t code = codes[modifier * perModifier + index];
            for (const xcb_keycode_t *numLock = numLockCodes.get(); *numLock != XCB_NO_SYMBOL; ++numLock) {
                if (code == *numLock)
                    return uint16_t(1 << modifier);
            }
        }
    }
    return 0;
}

} // namespace

X11GlobalShortcuts::X11GlobalShortcuts(QObject *parent)
    : GlobalShortcuts(parent), m_connection(std::make_unique<XcbConnection>())
{
    xcb_connection_t *connection = m_connection->get();
    m_symbols = xcb_key_symbols_alloc(connection);
    m_numLockMask = numLockMaskOf(connection, m_symbols);
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11GlobalShortcuts::readEvents);
}

X11GlobalShortcuts::~X11GlobalShortcuts()
{
    // A copy of the keys, since ungrab() erases from m_grabs during the loop.
    const auto combinations = m_grabs.keys();
    for (int combined : combinations)
        ungrab(QKeyCombination::fromCombined(combined));
    xcb_flush(m_connection->get());
    xcb_key_symbols_free(m_symbols);
}

std::optional<X11GlobalShortcuts::Key> X11GlobalShortcuts::keyOf(QKeyCombination combination) const
{
    const std::optional<xcb_keysym_t> keysym = keysymOf(combination.key());
    if (!keysym)
        return std::nullopt;
    // A list ended by XCB_NO_SYMBOL, as several keys may carry the symbol; the first one is used.
    // An empty list means that the current keyboard layout lacks it.
    XcbReply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(m_symbols, *keysym));
    if (!codes || *codes == XCB_NO_SYMBOL)
        return std::nullopt;
    return Key{*codes, modifierMaskOf(combination.keyboardModifiers())};
}

QList<uint16_t> X11GlobalShortcuts::lockVariants() const
{
    // With Num Lock on Mod2 the variants are 0, 2, 16 and 18; without a Num Lock modifier, 0 and
    // 2.
    QList<uint16_t> variants{0, XCB_MOD_MASK_LOCK};
    if (m_numLockMask != 0)
        variants << m_numLockMask << uint16_t(m_numLockMask | XCB_MOD_MASK_LOCK);
    return variants;
}

bool X11GlobalShortcuts::grab(QKeyCombination combination, const KeyboardShortcutName &)
{
    // Already held by this object: success, without asking the server again.
    if (m_grabs.contains(combination.toCombined()))
        return true;
    const std::optional<Key> key = keyOf(combination);
    if (!key) {
        Log::error(QStringLiteral("grab(_:) no key on this keyboard for ") + describe(combination), category);
        return false;
    }
    xcb_connection_t *connection = m_connection->get();
    QList<xcb_void_cookie_t> cookies;
    const QList<uint16_t> variants = lockVariants();
    // All variants are sent before any answer is awaited, which saves a round trip for each. The
    // asynchronous modes keep keyboard and pointer events flowing while a grab is active.
    for (uint16_t variant : variants) {
        cookies << xcb_grab_key_checked(connection, 1, m_connection->root(), key->modifiers | variant, key->keycode,
                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
    bool refused = false;
    for (const xcb_void_cookie_t cookie : std::as_const(cookies)) {
        // Runs for every cookie, even after a refusal, so that each request's error is collected
        // here.
        XcbReply<xcb_generic_error_t> error(xcb_request_check(connection, cookie));
        refused = refused || error;
    }
    // Waiting for the answers may have queued events that the socket no longer announces.
    QMetaObject::invokeMethod(this, &X11GlobalShortcuts::readEvents, Qt::QueuedConnection);
    if (refused) {
        // The server may have accepted some variants and refused others. Releasing them all keeps
        // the rule that a combination is held in every lock state or not at all.
        for (uint16_t variant : variants)
            xcb_ungrab_key(connection, key->keycode, m_connection->root(), key->modifiers | variant);
        xcb_flush(connection);
        Log::error(QStringLiteral("grab(_:) refused for ") + describe(combination) + QStringLiteral(": another program holds it"),
                   category);
        return false;
    }
    // Recorded before the queued readEvents() can run, so a press that arrived during the wait
    // finds its grab.
    m_grabs.insert(combination.toCombined(), *key);
    return true;
}

void X11GlobalShortcuts::ungrab(QKeyCombination combination)
{
    const auto grab = m_grabs.constFind(combination.toCombined());
    if (grab == m_grabs.constEnd())
        return;
    const QList<uint16_t> variants = lockVariants();
    for (uint16_t variant : variants)
        xcb_ungrab_key(m_connection->get(), grab->keycode, m_connection->root(), grab->modifiers | variant);
    xcb_flush(m_connection->get());
    // A release still to come for this key must not be announced any more.
    if (m_pressed == combination)
        m_pressed.reset();
    // Last, because the keycode and modifiers above are read through this iterator.
    m_grabs.erase(grab);
}

void X11GlobalShortcuts::readEvents()
{
    xcb_connection_t *connection = m_connection->get();
    XcbReply<xcb_generic_event_t> event(xcb_poll_for_event(connection));
    // Drains the queue, since the notifier reports new data on the socket and not events already
    // read from it. The last event is handled with a null successor.
    while (event) {
        // Auto-repeat sends a release and a press with the same time stamp: the next event decides.
        XcbReply<xcb_generic_event_t> next(xcb_poll_for_event(connection));
        handle(*event, next.get());
        event = std::move(next);
    }
}

void X11GlobalShortcuts::handle(const xcb_generic_event_t &event, const xcb_generic_event_t *next)
{
    // The top bit only marks events that another client sent with SendEvent; the rest is the type.
    const uint8_t type = event.response_type & 0x7f;
    if (type == XCB_KEY_PRESS) {
        const auto &press = reinterpret_cast<const xcb_key_press_event_t &>(event);
        const uint16_t modifiers = press.state & comparedModifiers;
        for (auto grab = m_grabs.cbegin(); grab != m_grabs.cend(); ++grab) {
            if (grab->keycode == press.detail && grab->modifiers == modifiers) {
                m_pressed = QKeyCombination::fromCombined(grab.key());
                m_pressedKeycode = press.detail;
                return;
            }
        }
        return;
    }
    if (type != XCB_KEY_RELEASE)
        return;
    const auto &release = reinterpret_cast<const xcb_key_release_event_t &>(event);
    if (!m_pressed || release.detail != m_pressedKeycode)
        return;
    // A press of the same key at the same time is auto-repeat: the key is still down, so m_pressed
    // stays and nothing is announced.
    if (next && (next->response_type & 0x7f) == XCB_KEY_PRESS) {
        const auto &following = reinterpret_cast<const xcb_key_press_event_t &>(*next);
        if (following.detail == release.detail && following.time == release.time)
            return;
    }
    // Whatever the modifiers are by now: letting go of Alt before Space still ends the combination.
    const QKeyCombination released = *std::exchange(m_pressed, std::nullopt);
    emit this->released(released);
}
