/*
 * Each operation creates a QtKeychain job, awaits its finished signal through a shared helper, and
 * turns the job's error code into a value or a TextError. The calling thread needs a running event
 * loop, since the coroutine resumes when the job signals its end.
 */
#include "platform/storage/linux/SecretServiceKeychain.h"

#include "BuildConfig.h"
#include "diagnostics/TextError.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

namespace {

// Runs a job to its end; the job deletes itself afterwards.
template <typename Job>
QCoro::Task<void> run(Job *job)
{
    // The job is never deleted by hand. Callers must read its error and data right after awaiting
    // run(), before suspending again.
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

} // namespace

QCoro::Task<std::optional<QString>> SecretServiceKeychain::readString(QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(QString::fromLatin1(BuildConfig::applicationId));
    job->setKey(key);
    co_await run(job);
    if (job->error() == QKeychain::NoError)
        co_return job->textData();
    // A missing entry is an ordinary answer; other errors throw, so a locked keychain is not
    // mistaken for an empty one.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    throw TextError(QStringLiteral("Could not read ") + key + QStringLiteral(" from the keychain: ") + job->errorString());
}

QCoro::Task<void> SecretServiceKeychain::writeString(QString key, QString value)
{
    auto *job = new QKeychain::WritePasswordJob(QString::fromLatin1(BuildConfig::applicationId));
    job->setKey(key);
    job->setTextData(value);
    co_await run(job);
    if (job->error() != QKeychain::NoError)
        throw TextError(QStringLiteral("Could not store ") + key + QStringLiteral(" in the keychain: ")
                        + job->errorString());
}

QCoro::Task<void> SecretServiceKeychain::remove(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(QString::fromLatin1(BuildConfig::applicationId));
    job->setKey(key);
    co_await run(job);
    // A missing entry counts as success, so removing the same key twice works.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw TextError(QStringLiteral("Could not remove ") + key + QStringLiteral(" from the keychain: ")
                        + job->errorString());
}
