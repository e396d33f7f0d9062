#pragma once

#include "diagnostics/AlertPresenter.h"

#include <QHash>
#include <QString>

// Alerts as application-modal QMessageBox dialogs, above the floating panels. An alert asked for
// while the same one is on screen is not shown again: it is counted in the log and answered with
// noAnswer at once.
class MessageBoxAlertPresenter final : public AlertPresenter
{
public:
    int runModal(const AlertContent &alert) override;

private:
    // The alerts on screen (nested modal loops), each with how often it was asked for again.
    QHash<QString, int> m_repeatsOnScreen;
};
