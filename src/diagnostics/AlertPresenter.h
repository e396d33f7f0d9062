#pragma once

#include <QString>
#include <QStringList>

// A modal alert: a message, an informative text and buttons, first button the default.
struct AlertContent
{
    enum class Style { Warning, Informational, Critical };

    QString messageText;
    QString informativeText;
    QStringList buttons;
    Style style = Style::Warning;
};

// Runs modal alerts on the GUI thread.
class AlertPresenter
{
public:
    // The answer when the alert is closed without choosing a button (its window closed, Escape).
    static constexpr int noAnswer = -1;

    virtual ~AlertPresenter() = default;

    // Shows the alert and returns the index of the chosen button once it closes, or noAnswer.
    virtual int runModal(const AlertContent &alert) = 0;
};
