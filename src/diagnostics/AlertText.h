#pragma once

#include <QString>
#include <QStringView>

// What an alert shows of a text that may come from outside (a server's answer, a setting): no
// more than an alert can show, and no bidirectional controls that would reorder what the user
// reads ("\u202Eexe.live" reads as "evil.exe"); each is shown as a visible escape, "<U+202E>".
class AlertText
{
public:
    AlertText() = delete;

    static constexpr qsizetype maximumCharacters = 1000;

    // Neutralised and no longer than maximumCharacters.
    static QString fitted(QStringView text);
    // Cut to at most `maximum` UTF-16 units, the last an ellipsis when anything was cut; a
    // surrogate pair is never split.
    static QString shortened(QStringView text, qsizetype maximum = maximumCharacters);
    // Every bidirectional embedding, override, isolate and mark replaced by its visible escape.
    static QString neutralised(QStringView text);
};
