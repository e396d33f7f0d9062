#include "ui/thread/ArgumentDate.h"

#include <QRegularExpression>
#include <QTimeZone>

std::optional<QDateTime> ArgumentDate::parse(const QString &text)
{
    // A zone of its own, as in "…+02:00", gains a "Z" and no longer reads, as the format intends.
    const QString zoned = text.endsWith(u'Z') ? text : text + u'Z';
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})Z$"));
    const QRegularExpressionMatch match = pattern.match(zoned);
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&](int group) { return match.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, QTimeZone::utc());
}

QString ArgumentDate::format(const QDateTime &date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + u'Z';
}
