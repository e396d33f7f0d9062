#include "model/UnicodeText.h"

#include <QHashFunctions>

namespace {

bool isTriviallyNormalized(const QString &text)
{
    for (const QChar character : text) {
        if (character.unicode() >= 0x300)
            return false;
    }
    return true;
}

QString normalized(const QString &text)
{
    return isTriviallyNormalized(text) ? text : text.normalized(QString::NormalizationForm_C);
}

} // namespace

bool textEquals(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    if (isTriviallyNormalized(a) && isTriviallyNormalized(b))
        return false;
    return normalized(a) == normalized(b);
}

int textCompare(const QString &a, const QString &b)
{
    if (isTriviallyNormalized(a) && isTriviallyNormalized(b))
        return QString::compare(a, b);
    return QString::compare(normalized(a), normalized(b));
}

size_t textHash(const QString &text, size_t seed)
{
    return qHash(normalized(text), seed);
}
