#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The menu's consent prompt for a detected meeting. Its two generation numbers belong to the
// menu's place in the scene: every change of the meeting target (compared by value; the value it
// starts with is not a change) arms the prompt again by raising meetingTargetId, and dismiss()
// disarms it for the current generation. The prompt shows the target while armed.
class MeetingPrompt : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // A ScreenRecordingTarget in a QVariant, or null.
    Q_PROPERTY(QVariant target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(int meetingTargetId READ meetingTargetId WRITE setMeetingTargetId NOTIFY meetingTargetIdChanged)
    Q_PROPERTY(int dismissedMeetingTargetId READ dismissedMeetingTargetId WRITE setDismissedMeetingTargetId NOTIFY
                   dismissedMeetingTargetIdChanged)
    // The target while the prompt is armed, else null.
    Q_PROPERTY(QVariant promptTarget READ promptTarget NOTIFY promptTargetChanged)
    Q_PROPERTY(bool isShown READ isShown NOTIFY promptTargetChanged)

public:
    explicit MeetingPrompt(QObject *parent = nullptr);

    QVariant target() const { return m_target; }
    void setTarget(const QVariant &target);
    int meetingTargetId() const { return m_meetingTargetId; }
    void setMeetingTargetId(int id);
    int dismissedMeetingTargetId() const { return m_dismissedMeetingTargetId; }
    void setDismissedMeetingTargetId(int id);
    QVariant promptTarget() const;
    bool isShown() const { return !promptTarget().isNull(); }

    // Hides the prompt until the target changes again, on a later turn of the event loop (after
    // the click that asked for it).
    Q_INVOKABLE void dismiss();

    void classBegin() override {}
    void componentComplete() override { m_isComplete = true; }

signals:
    void targetChanged();
    void meetingTargetIdChanged();
    void dismissedMeetingTargetIdChanged();
    void promptTargetChanged();

private:
    QVariant m_target;
    int m_meetingTargetId = 1;
    int m_dismissedMeetingTargetId = 0;
    bool m_isComplete = false;
};
