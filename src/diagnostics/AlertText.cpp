#include "diagnostics/AlertText.h"

namespace {

constexpr QChar ellipsis(0x2026);

bool isBidirectionalControl(char16_t unit)
{
    return (unit >= 0x202A && unit <= 0x202E) // embeddings and overrides
           || (unit >= 0x2066 && unit <= 0x2069) // isolates
           || unit == 0x200E || unit == 0x200F || unit == 0x061C; // marks
}

} // namespace

QString AlertText::fitted(QStringView text)
{
    // Cut first, so that a huge text costs nothing; the escapes are longer than the controls.
    return shortened(neutralised(shortened(text)));
}

QString AlertText::shortened(QStringView text, qsizetype maximum)
{
    if (text.size() <= maximum)
        return text.toString();
    qsizetype kept = qMax<qsizetype>(0, maximum - 1);
    if (kept > 0 && text[kept - 1].isHighSurrogate())
        --kept;
    return text.first(kept).toString() + ellipsis;
}

QString AlertText::neutralised(QStringView text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar character : text) {
        if (isBidirectionalControl(character.unicode()))
            shown += QStringLiteral("<U+%1>").arg(character.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        else
            shown += character;
    }
    return shown;
}
