#pragma once

#include "platform/desktop/Updater.h"

// Answers every check with the result the test set; counts the checks.
class FakeUpdater final : public Updater
{
public:
    QString currentVersion() const override { return m_currentVersion; }
    bool canCheckForUpdates() const override { return m_canCheck; }
    QCoro::Task<UpdateCheckResult> checkForUpdates() override;

    void setCurrentVersion(const QString &version) { m_currentVersion = version; }
    void setCanCheck(bool canCheck) { m_canCheck = canCheck; }
    void setResult(const UpdateCheckResult &result) { m_result = result; }
    int checkCount() const { return m_checkCount; }

private:
    QString m_currentVersion = QStringLiteral("1.0.0");
    bool m_canCheck = true;
    UpdateCheckResult m_result{UpdateCheckResult::Outcome::upToDate, std::nullopt, QString()};
    int m_checkCount = 0;
};
