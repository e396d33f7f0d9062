#pragma once

#include "platform/desktop/Updater.h"
#include "ui/shell/ShellWindow.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// "Check for updates…": asks the updater for the newest build and shows the answer in the update
// dialog (UpdateDialogView): up to date, a newer version with its release notes and a download
// button that opens its address in the browser, or why the check failed.
class UpdateChecker : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(State state READ state NOTIFY changed)
    // The state's name ("idle", "checking", "upToDate", "updateAvailable", "failed").
    Q_PROPERTY(QString stateName READ stateName NOTIFY changed)
    Q_PROPERTY(QString currentVersion READ currentVersion CONSTANT)
    Q_PROPERTY(QString newVersion READ newVersion NOTIFY changed)
    Q_PROPERTY(QString releaseNotes READ releaseNotes NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    enum class State { idle, checking, upToDate, updateAvailable, failed };
    Q_ENUM(State)

    // Without an engine no dialog is shown (tests that read the state).
    explicit UpdateChecker(QQmlEngine *engine, QObject *parent = nullptr);
    static UpdateChecker *create(QQmlEngine *engine, QJSEngine *);

    State state() const { return m_state; }
    QString stateName() const;
    QString currentVersion() const;
    QString newVersion() const;
    QString releaseNotes() const;
    QString errorText() const { return m_result.errorText; }

    // Read when the menu is built; the menu's item is disabled while it is false.
    Q_INVOKABLE bool canCheckForUpdates() const;
    // Starts a check the user asked for; the dialog shows its progress and result.
    Q_INVOKABLE void checkForUpdates();
    // Opens the newer version's download address in the browser; only http and https are opened.
    Q_INVOKABLE void openDownload();
    Q_INVOKABLE void closeDialog();

    QQuickWindow *dialog() const { return m_dialog.window(); }

signals:
    void changed();
    // A check has ended with a result (not while it runs).
    void finished();

private:
    QCoro::Task<void> check();
    void setState(State state);

    QQmlEngine *m_engine;
    State m_state = State::idle;
    UpdateCheckResult m_result;
    ShellWindow m_dialog;
};
