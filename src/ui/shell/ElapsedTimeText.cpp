#include "ui/shell/ElapsedTimeText.h"

#include <QStringList>

QString ElapsedTimeText::format(qint64 elapsedSeconds)
{
    // A start date in the future (a clock set back) reads as no time elapsed.
    const qint64 seconds = std::max<qint64>(elapsedSeconds, 0);
    const qint64 units[] = {seconds / 86400, seconds / 3600 % 24, seconds / 60 % 60, seconds % 60};
    int first = 0;
    // Minutes and seconds are always shown; larger units only from the first non-zero one.
    while (first < 2 && units[first] == 0)
        ++first;
    QStringList parts;
    for (int index = first; index < 4; ++index)
        parts.append(index == first ? QString::number(units[index]) : QStringLiteral("%1").arg(units[index], 2, 10, QLatin1Char('0')));
    return parts.join(u':');
}
