#include "BuildConfig.h"
#include "LinuxPlatformServices.h"
#include "activity/ActivityRecorder.h"
#include "app/AppDelegate.h"
#include "app/AppState.h"
#include "app/CorvaneApp.h"
#include "app/FloatingPanelFactory.h"
#include "app/MenuBarExtra.h"
#include "app/PermissionsWindowController.h"
#include "app/ShortcutNames.h"
#include "app/SingleInstance.h"
#include "base/PlatformService.h"
#include "concurrency/DetachedTask.h"
#include "platform/desktop/KeyboardShortcuts.h"
#include "platform/desktop/StatusItem.h"

#include <QApplication>
#include <QIcon>
#include <QQmlEngine>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Corvane_CorePlugin)
Q_IMPORT_QML_PLUGIN(Corvane_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Corvane_ThreadPlugin)

namespace {

// The desktop starts the handler of corvane URLs with them as arguments (the .desktop file's %U).
QList<QUrl> urlsOf(const QStringList &arguments)
{
    QList<QUrl> urls;
    for (const QString &argument : arguments) {
        const QUrl url(argument, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            urls.append(url);
    }
    return urls;
}

} // namespace

int main(int argc, char *argv[])
{
    LinuxPlatformServices::chooseViewPlatform();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setApplicationVersion(QString::fromLatin1(BuildConfig::version));
    QApplication::setDesktopFileName(QString::fromLatin1(BuildConfig::applicationId));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/corvane/icons/app.corvane.Corvane.svg")));
    // The application lives in the tray: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList arguments = QApplication::arguments().mid(1);
    const QList<QUrl> launchUrls = urlsOf(arguments);
    SingleInstance instance(SingleInstance::defaultKey(QString::fromLatin1(BuildConfig::applicationId)));
    // A shortcut's command is meant for the running instance; a first start opens the chat anyway.
    if (!instance.claim(launchUrls, ShortcutNames::commandOptionsIn(arguments)))
        return 0;

    LinuxPlatformServices platform;
    QQmlEngine engine;
    // Where the compiled-in QML modules keep their files (Qt 6.4 does not look there by itself).
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));

    AppState &appState = AppState::shared();
    ShortcutNames::registerHandlers(KeyboardShortcuts::shared(), appState);

    // The delegate that the recorder reaches when recording is not permitted is a second one,
    // with its own permissions window.
    AppDelegate recorderDelegate(engine, {});
    AppDelegate delegate(engine, {});
    PermissionsWindowController permissionsWindow(engine);
    FloatingPanelFactory panels(engine);
    CorvaneApp corvane({&appState, &ActivityRecorder::shared(), &permissionsWindow, &recorderDelegate, &panels});

    MenuBarExtra menuBarExtra(*PlatformService<StatusItem>::get(), engine,
                              {QStringLiteral("Corvane.Shell"), QStringLiteral("MenuView"), corvane.menuViewProperties()});
    menuBarExtra.bindPresented(corvane, "isMenuPresented");
    menuBarExtra.install(QStringLiteral("Corvane"), QIcon(QStringLiteral(":/corvane/icons/Menu.svg")));

    QObject::connect(&instance, &SingleInstance::urlsReceived, &delegate, &AppDelegate::openUrls);
    QObject::connect(&instance, &SingleInstance::commandsReceived, &appState, [](const QStringList &commands) {
        for (const QString &command : commands) {
            if (const std::optional<KeyboardShortcutName> name = ShortcutNames::forCommandOption(command))
                KeyboardShortcuts::shared().trigger(*name);
        }
    });
    // Started again from the desktop entry: without a tray host that is the way back to the chat.
    QObject::connect(&instance, &SingleInstance::reopened, &corvane, [&corvane, &appState] {
        if (!corvane.isThreadPresented())
            appState.requestToggleChat();
    });
    startDetachedTaskOnMainThread([&delegate, launchUrls]() -> QCoro::Task<void> {
        const bool launched = co_await delegate.applicationDidFinishLaunching();
        if (!launched) {
            QCoreApplication::exit(1);
            co_return;
        }
        delegate.openUrls(launchUrls);
    }, AppDelegate::loggerCategory);

    return QApplication::exec();
}
