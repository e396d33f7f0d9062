#include "app/AppState.h"

#include <QQmlEngine>

AppState::AppState(QObject *parent) : QObject(parent) {}

AppState &AppState::shared()
{
    static AppState *const instance = new AppState;
    return *instance;
}

AppState *AppState::create(QQmlEngine *, QJSEngine *)
{
    AppState *instance = &shared();
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

void AppState::setToggleChatCount(qint64 count)
{
    if (count == m_toggleChatCount)
        return;
    m_toggleChatCount = count;
    emit toggleChatCountChanged();
}

void AppState::setToggleRecordingCount(qint64 count)
{
    if (count == m_toggleRecordingCount)
        return;
    m_toggleRecordingCount = count;
    emit toggleRecordingCountChanged();
}

void AppState::requestToggleChat()
{
    setToggleChatCount(m_toggleChatCount + 1);
}

void AppState::requestToggleRecording()
{
    setToggleRecordingCount(m_toggleRecordingCount + 1);
}
