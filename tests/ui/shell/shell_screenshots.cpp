// Renders the tray window, the recording toolbar, the permissions window, the settings window and
// the update dialog in their main states over a fake core and the platform fakes, and saves a PNG
// of each into the directory given as the only argument, in the light and the dark colour scheme.
#include "FakeShellCore.h"

#include "app/AppState.h"
#include "base/PlatformService.h"
#include "platform/accessibility/fake/FakeAccessibility.h"
#include "platform/audio/fake/FakeCaptureDeviceAuthorization.h"
#include "platform/desktop/fake/FakeGlobalShortcuts.h"
#include "platform/desktop/fake/FakeLoginItem.h"
#include "platform/desktop/fake/FakePermissions.h"
#include "platform/desktop/fake/FakeUpdater.h"
#include "platform/screen/fake/FakeShareableContent.h"
#include "platform/speech/fake/FakeSpeechRecognizerBackend.h"
#include "platform/storage/fake/FakeUserDefaults.h"
#include "platform/workspace/fake/FakeUrlOpener.h"
#include "settings/ServiceSettings.h"
#include "ui/shell/UpdateChecker.h"

#include <QDir>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>

// Static QML plugins have to be named in the executable, or the engine cannot resolve the import
// of their module.
Q_IMPORT_QML_PLUGIN(Corvane_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Corvane_ThreadPlugin)

namespace {

// Runs a nested event loop instead of sleeping, so that layout, rendering and queued calls go on
// during the wait.
void wait(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Fixed colours for both schemes, so that these roles do not depend on the desktop's theme.
// Highlight is the one role set here that has the same colour in both.
QPalette paletteFor(bool dark)
{
    QPalette palette;
    const QColor window = dark ? QColor(30, 30, 30) : QColor(240, 240, 240);
    const QColor text = dark ? QColor(235, 235, 235) : QColor(20, 20, 20);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Base, dark ? QColor(45, 45, 48) : Qt::white);
    palette.setColor(QPalette::Button, dark ? QColor(58, 58, 62) : QColor(250, 250, 250));
    palette.setColor(QPalette::Mid, dark ? QColor(80, 80, 84) : QColor(190, 190, 190));
    palette.setColor(QPalette::Highlight, QColor(10, 132, 255));
    return palette;
}

// Shows the window and gives it 300 ms to lay out and draw before the grab, as a picture taken at
// once could miss content that arrives through the event loop. False means that the image could
// not be written.
bool save(QQuickWindow &window, const QString &path)
{
    window.show();
    wait(300);
    return window.grabWindow().save(path);
}

// Members are built in the order of their declaration and destroyed in reverse, so the fakes have
// to stay above the installations, which take their addresses. One set serves the whole run: what
// one shot writes into a fake is still there for the next.
struct Fakes
{
    FakeUserDefaults defaults;
    FakeUrlOpener urlOpener;
    FakeGlobalShortcuts grabs;
    FakeUpdater updater;
    FakeLoginItem loginItem;
    FakeShareableContent screen;
    FakeAccessibility accessibility;
    FakeCaptureDeviceAuthorization microphone;
    FakeSpeechRecognizerBackend speech;
    FakePermissions permissions;
    PlatformService<UserDefaults>::Installation defaultsInstallation{&defaults};
    PlatformService<UrlOpener>::Installation urlOpenerInstallation{&urlOpener};
    PlatformService<GlobalShortcuts>::Installation grabsInstallation{&grabs};
    PlatformService<Updater>::Installation updaterInstallation{&updater};
    PlatformService<LoginItem>::Installation loginItemInstallation{&loginItem};
    PlatformService<ShareableContent>::Installation screenInstallation{&screen};
    PlatformService<Accessibility>::Installation accessibilityInstallation{&accessibility};
    PlatformService<CaptureDeviceAuthorization>::Installation microphoneInstallation{&microphone};
    PlatformService<SpeechRecognizerBackend>::Installation speechInstallation{&speech};
    PlatformService<Permissions>::Installation permissionsInstallation{&permissions};
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0"));
    // Tested after the application object is made, because QGuiApplication removes the options it
    // knows from argc: with "-platform offscreen out" the count is back to 2 here.
    if (argc != 2) {
        qWarning("usage: shell_screenshots <output directory>");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    // Creates missing parent directories too. The result is not tested here; an unusable directory
    // shows up as failed saves, which are counted.
    QDir().mkpath(output);
    Fakes fakes;
    // Mixed answers, two granted and two refused, so that there is something of both kinds to
    // draw.
    fakes.screen.setScreenCaptureAccess(true);
    fakes.accessibility.setProcessTrusted(false);
    fakes.microphone.setStatus(CaptureDeviceAuthorization::Status::authorized);
    fakes.speech.setAuthorizationStatus(SpeechRecognizerBackend::AuthorizationStatus::denied);
    fakes.loginItem.setStatus(LoginItem::Status::enabled);
    fakes.updater.setCurrentVersion(QStringLiteral("0.1.0"));

    // One picture: the stem of its file name, the QML type to create, and a step that sets up the
    // fakes and the new core before the view exists. An empty step leaves the defaults.
    struct Shot
    {
        QString name;
        QString component;
        std::function<void(FakeShellCore &)> prepare;
    };
    // The lambdas below hold this by reference, so it has to live as long as the list.
    ShareableWindow meeting;
    meeting.windowID = 42;
    meeting.title = QStringLiteral("Zoom Meeting");
    // The three menu shots set or remove the server address themselves, as the stored value
    // outlives a shot. The recording toolbar gets a start time 83 seconds back, which is 1 minute
    // 23 of recording.
    const QList<Shot> shots{
        {"menu", "MenuView", [&](FakeShellCore &) { fakes.defaults.remove(ServiceSettings::serverHostKey); }},
        {"menu-server-host", "MenuView",
         [&](FakeShellCore &core) {
             fakes.defaults.setString(ServiceSettings::serverHostKey, QStringLiteral("http://127.0.0.1:3000"));
             // Plain assignments are enough here: the view is created later and reads the values
             // then, so no signal is needed.
             core.isThreadPresented = true;
             core.isRecordingToolbarPresented = true;
         }},
        {"menu-meeting", "MenuView",
         [&](FakeShellCore &core) {
             fakes.defaults.remove(ServiceSettings::serverHostKey);
             core.setMeetingTarget(ScreenRecordingTarget::window(meeting));
         }},
        {"toolbar-recording", "RecordingToolbarView",
         [](FakeShellCore &core) { core.setRecordingState(QStringLiteral("recording"), QDateTime::currentDateTimeUtc().addSecs(-83)); }},
        {"toolbar-uploading", "RecordingToolbarView", [](FakeShellCore &core) { core.setRecordingState(QStringLiteral("uploading")); }},
        {"permissions", "PermissionsView", {}},
        {"settings", "SettingsView",
         [&](FakeShellCore &) {
             // Both settings shots set both values, so neither depends on what ran before it, also
             // in the second colour scheme.
             fakes.grabs.setDelivery(GlobalShortcuts::Delivery::keys);
             fakes.grabs.setCanAddCommandBindings(false);
         }},
        // A desktop that binds keys to commands only (GNOME before its shortcuts portal).
        {"settings-commands", "SettingsView",
         [&](FakeShellCore &) {
             fakes.grabs.setDelivery(GlobalShortcuts::Delivery::commands);
             fakes.grabs.setCanAddCommandBindings(true);
         }},
    };

    // A failed picture is counted and the run goes on. Eight shots and two dialogs in two schemes
    // make 20 files when all succeed.
    int failures = 0;
    for (const bool dark : {false, true}) {
        // Set before the views are created, so that they start with the scheme's colours.
        QGuiApplication::setPalette(paletteFor(dark));
        const QString suffix = dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const Shot &shot : shots) {
            // Each shot has its own engine, core and state. The view is declared after them and so
            // is destroyed first, while the objects it was given still exist.
            QQmlEngine engine;
            engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
            FakeShellCore core;
            AppState appState;
            // Calling an empty std::function would throw, and the permissions shot has none.
            if (shot.prepare)
                shot.prepare(core);
            QQuickWindow window;
            window.setColor(dark ? QColor(60, 60, 70) : QColor(200, 205, 215)); // what lies behind a translucent view
            QQmlComponent component(&engine);
            component.setData(QStringLiteral("import Corvane.Shell\n%1 {}\n").arg(shot.component).toUtf8(), QUrl());
            // The full set is what MenuView takes; the steps below cut it down for the other
            // views, as Qt warns about an initial property that the component does not have.
            // Target id 1 against dismissed id 0 leaves a meeting's prompt showing.
            QVariantMap properties{{"core", QVariant::fromValue<QObject *>(&core)},
                                   {"appState", QVariant::fromValue<QObject *>(&appState)},
                                   {"screenRecorder", QVariant::fromValue<QObject *>(nullptr)},
                                   {"screenshotCapturer", QVariant::fromValue<QObject *>(nullptr)},
                                   {"meetingTargetId", 1},
                                   {"dismissedMeetingTargetId", 0},
                                   {"window", QVariant::fromValue<QObject *>(&window)}};
            if (shot.component == u"SettingsView")
                properties.clear();
            // Both views first keep core and window, then lose one of them: PermissionsView ends
            // with window alone, RecordingToolbarView with core alone.
            if (shot.component == u"PermissionsView" || shot.component == u"RecordingToolbarView")
                properties = {{"core", properties.value("core")}, {"window", properties.value("window")}};
            if (shot.component == u"PermissionsView")
                properties.remove("core");
            if (shot.component == u"RecordingToolbarView")
                properties.remove("window");
            std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
            // Null both when creation failed and when the root object is not an item.
            auto *view = qobject_cast<QQuickItem *>(object.get());
            if (!view) {
                qWarning("%s: %s", qPrintable(shot.name), qPrintable(component.errorString()));
                ++failures;
                continue;
            }
            view->setParentItem(window.contentItem());
            view->setSize(QSizeF(view->implicitWidth(), view->implicitHeight()));
            // The toolbar floats over other windows: a margin shows its rounded shape.
            const int margin = shot.component == u"RecordingToolbarView" ? 20 : 0;
            view->setPosition(QPointF(margin, margin));
            // The margin counts on both sides: a toolbar 200.5 wide gives 201 + 40 = 241.
            window.resize(qCeil(view->implicitWidth()) + 2 * margin, qCeil(view->implicitHeight()) + 2 * margin);
            if (!save(window, QDir(output).filePath(QStringLiteral("%1-%2.png").arg(shot.name, suffix))))
                ++failures;
        }

        // The update dialog's two answers, shown by the checker itself.
        const QList<std::pair<QString, UpdateCheckResult>> answers{
            {"update-current", {UpdateCheckResult::Outcome::upToDate, std::nullopt, QString()}},
            {"update-available",
             {UpdateCheckResult::Outcome::updateAvailable,
              AvailableUpdate{QStringLiteral("0.2.0"), QStringLiteral("Corvane 0.2.0"),
                              QStringLiteral("- Recordings upload in the background and resume after a network change.\n"
                                             "- The tray window asks before recording a detected meeting.\n"
                                             "- Faster replies in the chat panel."),
                              QUrl(QStringLiteral("https://example.org/corvane-0.2.0.tar.gz"))},
              QString()}},
        };
        for (const auto &[name, result] : answers) {
            QQmlEngine engine;
            engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
            // The answer has to be in place before the checker asks for it.
            fakes.updater.setResult(result);
            UpdateChecker checker(&engine);
            checker.checkForUpdates();
            // Lets an answer that comes through the event loop arrive and the dialog be made.
            wait(100);
            // Without a dialog the test stops before save() and counts one failure.
            if (!checker.dialog() || !save(*checker.dialog(), QDir(output).filePath(QStringLiteral("%1-%2.png").arg(name, suffix))))
                ++failures;
        }
    }
    // 1 stands for at least one missing picture, 2 above for wrong usage.
    return failures == 0 ? 0 : 1;
}
