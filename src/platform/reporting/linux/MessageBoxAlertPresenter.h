#pragma once

#include "diagnostics/AlertPresenter.h"

// Alerts as application-modal QMessageBox dialogs.
class MessageBoxAlertPresenter final : public AlertPresenter
{
public:
    int runModal(const AlertContent &alert) override;
};
