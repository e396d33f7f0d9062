#pragma once

#include "diagnostics/AlertPresenter.h"

#include <QList>

// Records every alert and answers it at once with a chosen button, or with no answer.
class FakeAlertPresenter final : public AlertPresenter
{
public:
    int runModal(const AlertContent &alert) override;

    void setAnswer(int buttonIndex) { m_answer = buttonIndex; }
    const QList<AlertContent> &presentedAlerts() const { return m_alerts; }

private:
    QList<AlertContent> m_alerts;
    int m_answer = 0;
};
