/*
 * Stores each alert, then returns the preset answer without waiting.
 */
#include "platform/reporting/fake/FakeAlertPresenter.h"

int FakeAlertPresenter::runModal(const AlertContent &alert)
{
    m_alerts.append(alert);
    return m_answer;
}
