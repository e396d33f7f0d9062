#pragma once

#include <QDateTime>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The date input's text, "yyyy-MM-dd HH:mm:ss" in local time, and its stepper, which moves the
// part under the cursor (year, month, day, hour, minute or second) by whole units.
class DateInputFormat : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString format(const QDateTime &date);
    // Invalid when the text is no such date.
    Q_INVOKABLE static QDateTime parse(const QString &text);
    Q_INVOKABLE static QDateTime step(const QDateTime &date, int cursorPosition, int delta);
    // The same time of day on another day, for the calendar.
    Q_INVOKABLE static QDateTime onDay(const QDateTime &date, int year, int month, int day);
};
