#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The date-time texts of action arguments: an internet date-time without fractional seconds,
// read as UTC when it carries no zone.
class ArgumentDate
{
public:
    // "2024-06-03T10:00:00" and "2024-06-03T10:00:00Z" both read as 10:00 UTC; a date alone,
    // fractional seconds or any other text give none.
    static std::optional<QDateTime> parse(const QString &text);
    // The date in UTC as "yyyy-MM-ddTHH:mm:ssZ".
    static QString format(const QDateTime &date);
};
