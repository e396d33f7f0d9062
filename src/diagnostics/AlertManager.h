#pragma once

#include "diagnostics/AlertItem.h"

#include <QObject>

#include <optional>

// Shows error alerts. One shared instance, created on first use, living on the GUI thread.
class AlertManager : public QObject
{
    Q_OBJECT

public:
    AlertManager();

    static AlertManager &shared();
    static bool sharedExists();

    std::optional<AlertItem> alert() const { return m_alert; }
    void setAlert(const std::optional<AlertItem> &alert);

    // Schedules the alert on the GUI thread's event loop and returns at once, from any thread.
    void showAlert(const QString &message);
    // Runs the modal "Error" alert with the message, fitted to the alert, and one "OK" button.
    void showErrorAlert(const QString &message);

signals:
    void alertChanged();

private:
    std::optional<AlertItem> m_alert;
};
