#pragma once

#include <QString>

// The desktop's clipboard, plain text only. Used from the GUI thread.
class Clipboard
{
public:
    virtual ~Clipboard() = default;

    // Replaces whatever the clipboard holds with `text`.
    virtual void setString(const QString &text) = 0;
    virtual QString string() const = 0;
};
