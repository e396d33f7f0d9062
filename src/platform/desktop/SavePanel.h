#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The modal dialog in which the user picks where a file is saved. Used from the GUI thread.
class SavePanel
{
public:
    virtual ~SavePanel() = default;

    // Shows the dialog with `suggestedName` in its name field and `message` above it, and waits for
    // the user. The chosen file, or nothing when the dialog was cancelled.
    virtual std::optional<QUrl> runModal(const QString &suggestedName, const QString &message) = 0;
};
