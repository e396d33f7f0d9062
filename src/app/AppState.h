#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The two request counters. Callers ask for the chat panel or a recording toggle by adding 1;
// only a change matters, and the application structure reacts to each one. One instance per
// process, on the GUI thread.
class AppState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(qint64 toggleChatCount READ toggleChatCount WRITE setToggleChatCount NOTIFY toggleChatCountChanged)
    Q_PROPERTY(qint64 toggleRecordingCount READ toggleRecordingCount WRITE setToggleRecordingCount NOTIFY
                   toggleRecordingCountChanged)

public:
    // Tests make their own; the application uses shared().
    explicit AppState(QObject *parent = nullptr);

    // Made on first use; lives until the process ends.
    static AppState &shared();
    // The QML singleton is the shared instance, owned by C++.
    static AppState *create(QQmlEngine *, QJSEngine *);

    // The shortcut names whose key-up bumps the counters.
    static inline const QString toggleChatShortcutName = QStringLiteral("toggleChat");
    static inline const QString startRecordingShortcutName = QStringLiteral("startRecording");

    qint64 toggleChatCount() const { return m_toggleChatCount; }
    void setToggleChatCount(qint64 count);
    qint64 toggleRecordingCount() const { return m_toggleRecordingCount; }
    void setToggleRecordingCount(qint64 count);

    // Adds 1: what shortcuts, menu items and the thread window's close button do.
    Q_INVOKABLE void requestToggleChat();
    Q_INVOKABLE void requestToggleRecording();

signals:
    void toggleChatCountChanged();
    void toggleRecordingCountChanged();

private:
    qint64 m_toggleChatCount = 0;
    qint64 m_toggleRecordingCount = 0;
};
