#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

// What the menu-bar window's items do. The menu writes the core's flags and the shared counters
// by property name (isMenuPresented, isThreadPresented, toggleChatCount, toggleRecordingCount),
// so any object with those properties can stand in for them. Chat, Record, Capture and Cancel
// act on a later turn of the event loop, after the click has been handled.
class MenuActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *core READ core WRITE setCore NOTIFY coreChanged)
    Q_PROPERTY(QObject *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    // The display texts of the two global shortcuts (empty when the user has none), looked up when
    // the menu is made and again by readShortcutTexts(); the version label.
    Q_PROPERTY(QString chatShortcutText READ chatShortcutText NOTIFY shortcutTextsChanged)
    Q_PROPERTY(QString recordShortcutText READ recordShortcutText NOTIFY shortcutTextsChanged)
    Q_PROPERTY(QString version READ version CONSTANT)

public:
    explicit MenuActions(QObject *parent = nullptr);

    static inline const QString loggerCategory = QStringLiteral("MenuBarWindow");

    QObject *core() const { return m_core; }
    void setCore(QObject *core);
    QObject *appState() const { return m_appState; }
    void setAppState(QObject *appState);
    QString chatShortcutText() const { return m_chatShortcutText; }
    QString recordShortcutText() const { return m_recordShortcutText; }
    QString version() const { return m_version; }

    // "v" and the build's version; "Unknown version" when the build has none.
    static QString appVersionString(const std::optional<QString> &version);

    // Each time the menu opens: a shortcut changed in the settings meanwhile shows.
    Q_INVOKABLE void readShortcutTexts();
    Q_INVOKABLE void toggleChatFromMenu();
    Q_INVOKABLE void toggleRecordingFromMenu();
    // Closes the menu and starts the screen recorder on the meeting's target.
    Q_INVOKABLE void captureMeeting(const QVariant &target);
    // The service's built-in web address, not the user's override.
    Q_INVOKABLE void openCapturesPage();
    Q_INVOKABLE void openScreenshotsDirectory();
    Q_INVOKABLE void quitApp();
    // Resizes an open window to the view's implicit size (the tray window is sized when it opens).
    Q_INVOKABLE void fitWindowToView(QQuickItem *view);

signals:
    void coreChanged();
    void appStateChanged();
    void shortcutTextsChanged();

private:
    void later(std::function<void()> action);
    void closeMenu();
    void bump(const char *counter);

    QPointer<QObject> m_core;
    QPointer<QObject> m_appState;
    QString m_chatShortcutText;
    QString m_recordShortcutText;
    QString m_version;
};
