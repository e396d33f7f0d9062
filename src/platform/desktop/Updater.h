#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>

// A newer build than this one, as the update feed describes it.
struct AvailableUpdate
{
    QString version;
    QString title;
    // Plain text; never interpreted as markup.
    QString releaseNotes;
    // Always http or https.
    QUrl downloadUrl;
};

// What one check found.
struct UpdateCheckResult
{
    enum class Outcome { upToDate, updateAvailable, failed };

    Outcome outcome = Outcome::failed;
    // Set for updateAvailable.
    std::optional<AvailableUpdate> update;
    // What went wrong, for failed; a sentence for the user.
    QString errorText;
};

// Looks for a newer build of this application. It only tells; it never downloads or runs anything.
// Used from the GUI thread.
class Updater
{
public:
    virtual ~Updater() = default;

    // This build's version, as compared with the feed's.
    virtual QString currentVersion() const = 0;
    // False when there is nowhere to look (no feed address) or a check is already running.
    virtual bool canCheckForUpdates() const = 0;
    // A check the user asked for. Never throws: failures come back as Outcome::failed.
    virtual QCoro::Task<UpdateCheckResult> checkForUpdates() = 0;
};
