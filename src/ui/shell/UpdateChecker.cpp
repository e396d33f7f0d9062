/*
 * Runs an update check as a small state machine that the dialog follows through changed().
 * checkForUpdates() enters checking, opens the dialog and starts check() as a detached task;
 * check() waits for the updater, stores the answer, moves to an end state and emits finished().
 * The version, notes and error texts are read straight from m_result, so it must be set before
 * setState() announces the change.
 */
#include "ui/shell/UpdateChecker.h"

#include "base/PlatformService.h"
#include "concurrency/DetachedTask.h"
#include "platform/workspace/UrlOpener.h"

#include <QMetaEnum>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>

UpdateChecker::UpdateChecker(QQmlEngine *engine, QObject *parent)
    : QObject(parent), m_engine(engine), m_dialog(QStringLiteral("UpdateDialogView"), tr("Software Update"))
{
}

UpdateChecker *UpdateChecker::create(QQmlEngine *engine, QJSEngine *)
{
    return new UpdateChecker(engine);
}

QString UpdateChecker::currentVersion() const
{
    const Updater *updater = PlatformService<Updater>::get();
    return updater ? updater->currentVersion() : QString();
}

QString UpdateChecker::stateName() const
{
    return QString::fromLatin1(QMetaEnum::fromType<State>().valueToKey(int(m_state)));
}

QString UpdateChecker::newVersion() const
{
    return m_result.update ? m_result.update->version : QString();
}

QString UpdateChecker::releaseNotes() const
{
    return m_result.update ? m_result.update->releaseNotes : QString();
}

bool UpdateChecker::canCheckForUpdates() const
{
    const Updater *updater = PlatformService<Updater>::get();
    // The checking state keeps a second check from starting while one runs.
    return updater && updater->canCheckForUpdates() && m_state != State::checking;
}

void UpdateChecker::setState(State state)
{
    m_state = state;
    emit changed();
}

void UpdateChecker::checkForUpdates()
{
    if (!canCheckForUpdates())
        return;
    // Clears the last answer first, so an earlier check's version and notes do not show while the
    // new one runs.
    m_result = {};
    setState(State::checking);
    if (m_engine)
        m_dialog.open(*m_engine, {{QStringLiteral("checker"), QVariant::fromValue<QObject *>(this)}});
    startDetachedTask([this]() { return check(); }, QStringLiteral("UpdateChecker"));
}

QCoro::Task<void> UpdateChecker::check()
{
    const QPointer<UpdateChecker> self(this);
    Updater *updater = PlatformService<Updater>::get();
    UpdateCheckResult result = co_await updater->checkForUpdates();
    // The object may be destroyed during the wait; past this point its members are touched only if
    // it still lives.
    if (!self)
        co_return;
    m_result = std::move(result);
    switch (m_result.outcome) {
    case UpdateCheckResult::Outcome::upToDate:
        setState(State::upToDate);
        break;
    case UpdateCheckResult::Outcome::updateAvailable:
        // An available update without details counts as failed, since newVersion() and
        // openDownload() would have nothing to work with.
        setState(m_result.update ? State::updateAvailable : State::failed);
        break;
    case UpdateCheckResult::Outcome::failed:
        setState(State::failed);
        break;
    }
    emit finished();
}

void UpdateChecker::openDownload()
{
    if (!m_result.update)
        return;
    const QUrl &url = m_result.update->downloadUrl;
    if (url.scheme() != u"https" && url.scheme() != u"http")
        return;
    if (UrlOpener *opener = PlatformService<UrlOpener>::get())
        opener->openUrl(url);
    closeDialog();
}

void UpdateChecker::closeDialog()
{
    if (QQuickWindow *window = m_dialog.window())
        window->close();
}
