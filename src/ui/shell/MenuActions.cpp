#include "ui/shell/MenuActions.h"

#include "BuildConfig.h"
#include "app/ShortcutNames.h"
#include "base/PlatformService.h"
#include "platform/desktop/GlobalShortcuts.h"
#include "platform/desktop/KeyboardShortcuts.h"
#include "platform/workspace/UrlOpener.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtMath>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace {

QString shortcutText(const KeyboardShortcutName &name)
{
    // Without the key grabs (a test without them) there are no global shortcuts to describe.
    if (!PlatformService<GlobalShortcuts>::get())
        return QString();
    const std::optional<QKeyCombination> combination = KeyboardShortcuts::shared().shortcut(name);
    return combination ? QKeySequence(*combination).toString(QKeySequence::NativeText) : QString();
}

std::optional<QString> buildVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? std::nullopt : std::optional<QString>(version);
}

} // namespace

MenuActions::MenuActions(QObject *parent)
    : QObject(parent),
      m_chatShortcutText(shortcutText(ShortcutNames::toggleChat())),
      m_recordShortcutText(shortcutText(ShortcutNames::startRecording())),
      m_version(appVersionString(buildVersion()))
{
}

void MenuActions::readShortcutTexts()
{
    const QString chat = shortcutText(ShortcutNames::toggleChat());
    const QString record = shortcutText(ShortcutNames::startRecording());
    if (chat == m_chatShortcutText && record == m_recordShortcutText)
        return;
    m_chatShortcutText = chat;
    m_recordShortcutText = record;
    emit shortcutTextsChanged();
}

void MenuActions::setCore(QObject *core)
{
    if (core == m_core)
        return;
    m_core = core;
    emit coreChanged();
}

void MenuActions::setAppState(QObject *appState)
{
    if (appState == m_appState)
        return;
    m_appState = appState;
    emit appStateChanged();
}

QString MenuActions::appVersionString(const std::optional<QString> &version)
{
    return version ? QStringLiteral("v") + *version : tr("Unknown version");
}

void MenuActions::later(std::function<void()> action)
{
    QTimer::singleShot(0, this, std::move(action));
}

void MenuActions::closeMenu()
{
    if (m_core)
        m_core->setProperty("isMenuPresented", false);
}

void MenuActions::bump(const char *counter)
{
    if (m_appState)
        m_appState->setProperty(counter, m_appState->property(counter).toInt() + 1);
}

void MenuActions::toggleChatFromMenu()
{
    later([this] {
        closeMenu();
        bump("toggleChatCount");
    });
}

void MenuActions::toggleRecordingFromMenu()
{
    later([this] {
        closeMenu();
        // The chat panel would cover what the user picks to record.
        if (m_core && m_core->property("isThreadPresented").toBool())
            bump("toggleChatCount");
        bump("toggleRecordingCount");
    });
}

void MenuActions::captureMeeting(const QVariant &target)
{
    later([this, target] {
        closeMenu();
        if (m_core)
            QMetaObject::invokeMethod(m_core, "startCapture", Q_ARG(QVariant, target));
    });
}

void MenuActions::openCapturesPage()
{
    if (UrlOpener *opener = PlatformService<UrlOpener>::get())
        opener->openUrl(QUrl(QString::fromUtf8(BuildConfig::defaultServerHost)));
}

void MenuActions::openScreenshotsDirectory()
{
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    if (folders.isEmpty())
        return;
    if (UrlOpener *opener = PlatformService<UrlOpener>::get())
        opener->openUrl(QUrl::fromLocalFile(folders.first()));
}

void MenuActions::quitApp()
{
    QCoreApplication::quit();
}

void MenuActions::fitWindowToView(QQuickItem *view)
{
    QQuickWindow *window = view ? view->window() : nullptr;
    if (!window || !window->isVisible())
        return;
    const QSize size(qCeil(view->implicitWidth()), qCeil(view->implicitHeight()));
    view->setSize(size);
    window->resize(size);
}
