#pragma once

#include <QString>

// The recording toolbar's clock text, positional: under a minute minutes and seconds padded
// ("0:05"); from a minute on, leading zero units dropped and inner ones padded ("1:00", "59:59",
// "1:00:00", "1:00:00:00" for a day).
class ElapsedTimeText
{
public:
    ElapsedTimeText() = delete;

    static QString format(qint64 elapsedSeconds);
};
