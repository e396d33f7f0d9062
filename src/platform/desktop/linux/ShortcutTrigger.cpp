/*
 * Spells a key combination as text in two notations, portal triggers and GTK accelerators. Both
 * functions take the key's name from keysymName() and give nothing when it has none. Otherwise
 * they put the modifiers in front in a fixed order, so equal combinations give equal text.
 */
#include "platform/desktop/linux/ShortcutTrigger.h"

#include <QHash>

namespace {

std::optional<QString> keysymName(Qt::Key key)
{
    // Letters become the lower-case keysym, the one typed without Shift: Qt::Key_C is two past
    // Key_A and gives "c".
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(u'a' + (key - Qt::Key_A)));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return QString(QChar(u'0' + (key - Qt::Key_0)));
    // Key_F5 is four past Key_F1, and the added one makes it "F5".
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    // Keysym names are case-sensitive and differ from Qt's in places: PageUp is "Prior", and
    // Key_Enter is the keypad's key while Key_Return is the main one. The table is built once, for
    // the first key that gets this far.
    static const QHash<int, QString> names = {
        {Qt::Key_Space, QStringLiteral("space")},
        {Qt::Key_Escape, QStringLiteral("Escape")},
        {Qt::Key_Tab, QStringLiteral("Tab")},
        {Qt::Key_Backspace, QStringLiteral("BackSpace")},
        {Qt::Key_Return, QStringLiteral("Return")},
        {Qt::Key_Enter, QStringLiteral("KP_Enter")},
        {Qt::Key_Insert, QStringLiteral("Insert")},
        {Qt::Key_Delete, QStringLiteral("Delete")},
        {Qt::Key_Home, QStringLiteral("Home")},
        {Qt::Key_End, QStringLiteral("End")},
        {Qt::Key_Left, QStringLiteral("Left")},
        {Qt::Key_Up, QStringLiteral("Up")},
        {Qt::Key_Right, QStringLiteral("Right")},
        {Qt::Key_Down, QStringLiteral("Down")},
        {Qt::Key_PageUp, QStringLiteral("Prior")},
        {Qt::Key_PageDown, QStringLiteral("Next")},
        {Qt::Key_Minus, QStringLiteral("minus")},
        {Qt::Key_Equal, QStringLiteral("equal")},
        {Qt::Key_Comma, QStringLiteral("comma")},
        {Qt::Key_Period, QStringLiteral("period")},
        {Qt::Key_Slash, QStringLiteral("slash")},
        {Qt::Key_Backslash, QStringLiteral("backslash")},
        {Qt::Key_Semicolon, QStringLiteral("semicolon")},
        {Qt::Key_Apostrophe, QStringLiteral("apostrophe")},
        {Qt::Key_BracketLeft, QStringLiteral("bracketleft")},
        {Qt::Key_BracketRight, QStringLiteral("bracketright")},
        {Qt::Key_QuoteLeft, QStringLiteral("grave")},
    };
    const auto name = names.constFind(key);
    if (name == names.cend())
        return std::nullopt;
    return *name;
}

} // namespace

// Ctrl+Shift+PageUp gives "CTRL+SHIFT+Prior". A modifier other than the four tested, such as Qt's
// keypad flag, is dropped.
std::optional<QString> ShortcutTrigger::of(QKeyCombination combination)
{
    const std::optional<QString> key = keysymName(combination.key());
    if (!key)
        return std::nullopt;
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    QString trigger;
    if (modifiers & Qt::ControlModifier)
        trigger += QStringLiteral("CTRL+");
    if (modifiers & Qt::AltModifier)
        trigger += QStringLiteral("ALT+");
    if (modifiers & Qt::ShiftModifier)
        trigger += QStringLiteral("SHIFT+");
    if (modifiers & Qt::MetaModifier)
        trigger += QStringLiteral("LOGO+");
    return trigger + *key;
}

// Ctrl+Shift+PageUp gives "<Control><Shift>Prior": the brackets delimit each modifier, so no
// separator is needed. Shift comes before Alt here, unlike in of().
std::optional<QString> ShortcutTrigger::gtkAccelerator(QKeyCombination combination)
{
    const std::optional<QString> key = keysymName(combination.key());
    if (!key)
        return std::nullopt;
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    QString accelerator;
    if (modifiers & Qt::ControlModifier)
        accelerator += QStringLiteral("<Control>");
    if (modifiers & Qt::ShiftModifier)
        accelerator += QStringLiteral("<Shift>");
    if (modifiers & Qt::AltModifier)
        accelerator += QStringLiteral("<Alt>");
    if (modifiers & Qt::MetaModifier)
        accelerator += QStringLiteral("<Super>");
    return accelerator + *key;
}
