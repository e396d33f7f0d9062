#pragma once

#include "platform/desktop/Updater.h"

class QNetworkAccessManager;

// Reads the update feed at `feedUrl` over HTTP(S) and compares its newest item with this build.
class AppcastUpdater final : public Updater
{
public:
    // The manager must outlive the updater. An empty feed address disables checking.
    AppcastUpdater(QNetworkAccessManager &manager, QUrl feedUrl, QString currentVersion);

    QString currentVersion() const override { return m_currentVersion; }
    bool canCheckForUpdates() const override;
    QCoro::Task<UpdateCheckResult> checkForUpdates() override;

    // A feed larger than this is refused rather than read into memory.
    static constexpr qint64 maximumFeedBytes = 1 << 20;

private:
    QCoro::Task<UpdateCheckResult> check();

    QNetworkAccessManager &m_manager;
    QUrl m_feedUrl;
    QString m_currentVersion;
    bool m_isChecking = false;
};
