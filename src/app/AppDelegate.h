#pragma once

#include "capture/PermissionsWindowPresenter.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <deque>
#include <functional>

class ActivityRecorder;
class AppState;
class PermissionsWindowController;
class QQmlEngine;

// The launch sequence and the URLs the desktop opens with the application. Lives on the GUI thread.
class AppDelegate : public QObject, public PermissionsWindowPresenter
{
    Q_OBJECT

public:
    // What the delegate uses besides the installed platform services; unset members fall back to
    // the shared instances and the real account link.
    struct Services
    {
        AppState *appState = nullptr;
        ActivityRecorder *activityRecorder = nullptr;
        std::function<bool()> hasAllPermissions;
        std::function<void()> linkAccount;
        std::function<QCoro::Task<void>(QUrl)> handleCorvaneAuthURL;
        // The folder the application must run from; the installation's bin folder when empty.
        QString installBinFolder;
    };

    static inline const QString loggerCategory = QStringLiteral("AppDelegate");
    // Either one set, with any value, skips the install-location check (development runs, tests).
    static inline const QStringList installCheckSkipVariables{QStringLiteral("XPC_SERVICE_NAME"),
                                                              QStringLiteral("XCInjectBundleInto")};

    // The engine must outlive the delegate.
    AppDelegate(QQmlEngine &engine, Services services, QObject *parent = nullptr);
    ~AppDelegate() override;

    PermissionsWindowController &permissionsWindowController() const { return *m_permissionsWindowController; }
    void showPermissionsWindow() override;

    // Runs the launch sequence; false when the application must end (it is not installed where it
    // has to run from and the user chose Quit).
    QCoro::Task<bool> applicationDidFinishLaunching();
    // False after the alert when the executable lies outside the install folder and neither skip
    // variable is set.
    bool checkApplicationsFolder();
    // A plain text prefix test, as the alert words it: the executable lies in `binFolder`.
    static bool isInstalledIn(const QString &executablePath, const QString &binFolder);

    // Hands every corvane URL to the account link, one after the other and each awaited, in the
    // order given and after those of earlier calls; other URLs are ignored.
    void openUrls(const QList<QUrl> &urls);

signals:
    // The queue of opened URLs ran empty.
    void urlsHandled();

private:
    QCoro::Task<void> handleQueuedUrls();
    QString installBinFolder() const;

    Services m_services;
    PermissionsWindowController *m_permissionsWindowController;
    std::deque<QUrl> m_pendingUrls;
    bool m_isHandlingUrls = false;
};
