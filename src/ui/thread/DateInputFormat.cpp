/*
 * Converts between a date and its fixed-width text, and changes dates for the input's stepper and
 * calendar. The fixed width is what lets step() tell the part from the cursor position alone.
 */
#include "ui/thread/DateInputFormat.h"

namespace {
const QString pattern = QStringLiteral("yyyy-MM-dd HH:mm:ss");
}

QString DateInputFormat::format(const QDateTime &date)
{
    return date.isValid() ? date.toLocalTime().toString(pattern) : QString();
}

QDateTime DateInputFormat::parse(const QString &text)
{
    QDateTime date = QDateTime::fromString(text.trimmed(), pattern);
    if (!date.isValid())
        return {};
    date.setTimeSpec(Qt::LocalTime);
    return date;
}

QDateTime DateInputFormat::step(const QDateTime &date, int cursorPosition, int delta)
{
    const QDateTime local = date.toLocalTime();
    // Positions within "yyyy-MM-dd HH:mm:ss"; the separator after a part still belongs to it.
    if (cursorPosition <= 4)
        return local.addYears(delta);
    // Position 5, just after the first dash, is thus the month. Qt shortens the day where needed:
    // 2024-01-31 plus one month gives 2024-02-29.
    if (cursorPosition <= 7)
        return local.addMonths(delta);
    if (cursorPosition <= 10)
        return local.addDays(delta);
    // Hours carry into the day: 23:30 plus one gives 00:30 on the next.
    if (cursorPosition <= 13)
        return local.addSecs(qint64(delta) * 3600);
    if (cursorPosition <= 16)
        return local.addSecs(qint64(delta) * 60);
    return local.addSecs(delta);
}

QDateTime DateInputFormat::onDay(const QDateTime &date, int year, int month, int day)
{
    const QDate chosen(year, month, day);
    // A day that does not exist, such as 31 February, leaves the date as it was.
    if (!chosen.isValid())
        return date;
    return QDateTime(chosen, date.isValid() ? date.toLocalTime().time() : QTime(0, 0));
}
