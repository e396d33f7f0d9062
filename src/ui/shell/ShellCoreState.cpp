/*
 * Gives QML a view of a core object's properties without caching them: each getter asks the core
 * through read() when it is called. setCore() ties the core's notify signals to the one changed()
 * signal, so a change of one property makes bindings read all of them again.
 */
#include "ui/shell/ShellCoreState.h"

#include "ui/thread/CoreBinding.h"

ShellCoreState::ShellCoreState(QObject *parent) : QObject(parent) {}

void ShellCoreState::setCore(QObject *core)
{
    if (core == m_core)
        return;
    // Without this the old core's notifications would still raise changed() for values that now
    // come from the new one.
    if (m_core)
        disconnect(m_core, nullptr, this, nullptr);
    m_core = core;
    if (m_core) {
        for (const char *property : {"isMenuPresented", "isThreadPresented", "isRecordingToolbarPresented", "currentMeetingTarget",
                                     "recordingStateName", "recordingStartedAt"})
            CoreBinding::connectNotify(m_core, property, this, SIGNAL(changed()));
    }
    emit coreChanged();
    emit changed();
}

QVariant ShellCoreState::read(const char *property) const
{
    // An invalid QVariant converts to false, an empty string or an invalid date, so the getters
    // need no check for a missing core.
    return m_core ? m_core->property(property) : QVariant();
}

bool ShellCoreState::isMenuPresented() const
{
    return read("isMenuPresented").toBool();
}

bool ShellCoreState::isThreadPresented() const
{
    return read("isThreadPresented").toBool();
}

bool ShellCoreState::isRecordingToolbarPresented() const
{
    return read("isRecordingToolbarPresented").toBool();
}

QVariant ShellCoreState::currentMeetingTarget() const
{
    return read("currentMeetingTarget");
}

QString ShellCoreState::recordingStateName() const
{
    const QString name = read("recordingStateName").toString();
    return name.isEmpty() ? QStringLiteral("notRecording") : name;
}

QDateTime ShellCoreState::recordingStartedAt() const
{
    return read("recordingStartedAt").toDateTime();
}

void ShellCoreState::stopRecording()
{
    if (m_core)
        QMetaObject::invokeMethod(m_core, "stopRecording");
}

void ShellCoreState::trashRecording()
{
    if (m_core)
        QMetaObject::invokeMethod(m_core, "trashRecording");
}
