#include "ui/shell/MeetingPrompt.h"

#include "app/CoreMetaTypes.h"

#include <QTimer>

#include <optional>

namespace {

std::optional<ScreenRecordingTarget> targetOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull() || !value.canConvert<ScreenRecordingTarget>())
        return std::nullopt;
    return value.value<ScreenRecordingTarget>();
}

} // namespace

MeetingPrompt::MeetingPrompt(QObject *parent) : QObject(parent) {}

void MeetingPrompt::setTarget(const QVariant &target)
{
    const bool isChange = targetOf(target) != targetOf(m_target);
    m_target = targetOf(target) ? target : QVariant();
    if (!isChange)
        return;
    emit targetChanged();
    // The value the menu starts with is not a change.
    if (m_isComplete)
        setMeetingTargetId(m_meetingTargetId + 1);
    else
        emit promptTargetChanged();
}

void MeetingPrompt::setMeetingTargetId(int id)
{
    if (id == m_meetingTargetId)
        return;
    m_meetingTargetId = id;
    emit meetingTargetIdChanged();
    emit promptTargetChanged();
}

void MeetingPrompt::setDismissedMeetingTargetId(int id)
{
    if (id == m_dismissedMeetingTargetId)
        return;
    m_dismissedMeetingTargetId = id;
    emit dismissedMeetingTargetIdChanged();
    emit promptTargetChanged();
}

QVariant MeetingPrompt::promptTarget() const
{
    if (!targetOf(m_target) || m_meetingTargetId == m_dismissedMeetingTargetId)
        return QVariant();
    return m_target;
}

void MeetingPrompt::dismiss()
{
    QTimer::singleShot(0, this, [this] { setDismissedMeetingTargetId(m_meetingTargetId); });
}
