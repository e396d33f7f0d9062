#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

// A text made of runs, each in its own colour; a run without a colour takes its surroundings'.
struct StyledRun
{
    QString text;
    std::optional<QColor> foreground;

    friend bool operator==(const StyledRun &a, const StyledRun &b) = default;
};

using StyledText = QList<StyledRun>;

inline QString plainText(const StyledText &text)
{
    QString result;
    for (const StyledRun &run : text)
        result += run.text;
    return result;
}
