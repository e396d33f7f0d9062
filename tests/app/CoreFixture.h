/*
 * Builds a complete application core for a test, with fakes installed as the platform services and
 * a loopback server as the backend. The constructor starts the backend and seeds the settings and
 * the token, and only then can a test ask for the core, which is created on the first request.
 * Tests change the counters or the fakes, let the event loop run, and read the results from the
 * core and from the records the panel factory keeps. Member order matters throughout: services are
 * installed after their fakes exist and removed before the fakes are destroyed.
 */
#pragma once

#include "capture/CaptureFakes.h"

#include "DevelopmentRoutes.h"
#include "LoopbackBackend.h"
#include "activity/ActivityRecorder.h"
#include "app/AppState.h"
#include "app/CorvaneApp.h"
#include "app/PanelFactory.h"
#include "capture/PermissionsWindowPresenter.h"
#include "capture/ScreenRecorder.h"
#include "capture/ScreenshotCapturer.h"
#include "platform/accessibility/fake/FakeAccessibility.h"
#include "platform/desktop/fake/FakeSavePanel.h"
#include "platform/network/fake/FakeDirectUploader.h"
#include "platform/network/linux/QtNetworkSession.h"
#include "platform/speech/fake/FakeSpeechRecognizerBackend.h"
#include "platform/storage/fake/FakeKeychain.h"
#include "platform/storage/fake/FakeUserDefaults.h"
#include "platform/workspace/fake/FakeUrlOpener.h"
#include "platform/workspace/fake/FakeWorkspace.h"
#include "server/Authentication.h"
#include "settings/ServiceSettings.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThreadPool>

#include <memory>

// What the core's panels were asked to do, kept beyond the panel's own life.
struct PanelRecord
{
    PanelFactory::Options options;
    ViewDescription view;
    // The callback the core passed in for a closed panel. Nothing here calls it; a test invokes it
    // to act as the user closing the panel.
    std::function<void()> didClose;
    // One entry for each call in the order made, repeats included, so a test can compare the whole
    // sequence.
    QStringList calls;
    qreal alpha = 1.0;
    bool destroyed = false;
};

// Writes every call into a record it shares with the factory, so the destructor can still note the
// destruction there and a test can read it afterwards.
class RecordingPanel : public Panel
{
public:
    explicit RecordingPanel(std::shared_ptr<PanelRecord> record) : m_record(std::move(record)) {}
    ~RecordingPanel() override { m_record->destroyed = true; }

    void makeKeyAndOrderFront() override { m_record->calls.append(QStringLiteral("front")); }
    void orderOut() override { m_record->calls.append(QStringLiteral("out")); }
    void setAlphaValue(qreal alpha) override
    {
        m_record->alpha = alpha;
        m_record->calls.append(QStringLiteral("alpha"));
    }

private:
    std::shared_ptr<PanelRecord> m_record;
};

class RecordingPanelFactory : public PanelFactory
{
public:
    std::unique_ptr<Panel> createPanel(const Options &options, const ViewDescription &view,
                                       std::function<void()> didClose) override
    {
        auto record = std::make_shared<PanelRecord>(PanelRecord{options, view, std::move(didClose), {}, 1.0, false});
        // The list keeps its own reference to the record, while the panel itself belongs to the
        // caller.
        panels.append(record);
        return std::make_unique<RecordingPanel>(record);
    }

    QList<std::shared_ptr<PanelRecord>> panels;
};

class CountingPermissionsWindow : public PermissionsWindowPresenter
{
public:
    void showPermissionsWindow() override { ++shown; }
    int shown = 0;
};

// The core over the platform fakes, talking to the loopback backend through the real network stack,
// with panel doubles in place of the views. A token is stored and every permission is granted.
struct CoreFixture
{
    // The routes take a reference to the backend, which is therefore declared before them. They
    // are in place before the backend starts to listen.
    CoreFixture()
        : routes(backend, {QString(), 4, 0, true})
    {
        if (!backend.listen())
            qFatal("cannot listen on loopback");
        qputenv("TMPDIR", temporary.path().toUtf8());
        // Both values are stored before any core exists, so the core finds the server address and
        // the token from its first read.
        defaults.setString(ServiceSettings::serverHostKey, backend.baseAddress());
        keychain.items().insert(Authentication::accessTokenKey, QStringLiteral("token-1"));
    }

    ~CoreFixture()
    {
        // The core goes first, while the fakes and the installed services it uses are all still
        // alive.
        core.reset();
        // A meeting poll still reading the fake content on the pool must finish before the fake goes.
        QThreadPool::globalInstance()->waitForDone();
        qunsetenv("TMPDIR");
    }

    // The core, made on first use; the QML tests give it the shared counters and real panels.
    CorvaneApp &app(AppState *counters = nullptr, PanelFactory *panels = nullptr)
    {
        // The arguments count only on the call that creates the core; a later call returns the
        // same core and ignores them. A test that wants its own counters or panels must pass them
        // the first time.
        if (!core)
            core = std::make_unique<CorvaneApp>(CorvaneApp::Services{counters ? counters : &appState, &activityRecorder,
                                                                     &permissionsWindow, &recorderPermissionsWindow,
                                                                     panels ? panels : &panelFactory});
        return *core;
    }

    // Runs what is queued on the event loop (the change reactions, tasks started for later) without waiting.
    static void runPostedEvents()
    {
        // A reaction that runs in one turn can queue another, so a single turn would not be enough
        // for chained changes. Nothing here waits for a timer.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }

    QStringList alertTexts() const
    {
        QStringList texts;
        // An alert without informative text is represented by its message text, so every alert
        // gives one entry.
        for (const AlertContent &alert : capture.alertPresenter.presentedAlerts())
            texts.append(alert.informativeText.isEmpty() ? alert.messageText : alert.informativeText);
        return texts;
    }

    CaptureFakes capture;
    QTemporaryDir temporary;
    LoopbackBackend backend;
    DevelopmentRoutes routes;
    FakeUserDefaults defaults;
    FakeKeychain keychain;
    FakeUrlOpener urlOpener;
    FakeDirectUploader directUploader;
    FakeSavePanel savePanel;
    FakeAccessibility accessibility;
    FakeSpeechRecognizerBackend speech;
    FakeWorkspace workspace;
    QtNetworkSession session;

    // Members are destroyed in reverse order, so each installation ends before the fake it points
    // to. A new service needs its fake declared above this group.
    PlatformService<UserDefaults>::Installation defaultsInstallation{&defaults};
    PlatformService<Keychain>::Installation keychainInstallation{&keychain};
    PlatformService<UrlOpener>::Installation urlOpenerInstallation{&urlOpener};
    PlatformService<DirectUploader>::Installation directUploaderInstallation{&directUploader};
    PlatformService<SavePanel>::Installation savePanelInstallation{&savePanel};
    PlatformService<Accessibility>::Installation accessibilityInstallation{&accessibility};
    PlatformService<SpeechRecognizerBackend>::Installation speechInstallation{&speech};
    PlatformService<Workspace>::Installation workspaceInstallation{&workspace};
    PlatformService<NetworkSession>::Installation sessionInstallation{&session};

    AppState appState;
    ActivityRecorder activityRecorder;
    CountingPermissionsWindow permissionsWindow;
    CountingPermissionsWindow recorderPermissionsWindow;
    RecordingPanelFactory panelFactory;
    // Declared last because it holds pointers to the members above; it stays null until the first
    // request for the core.
    std::unique_ptr<CorvaneApp> core;
};
