/*
 * Gives QML the flags as properties and the calls as invokables, while C++ reads and writes the
 * same plain members. A write through the property system emits the NOTIFY signal, but C++ that
 * assigns a field directly has to emit it itself, as the two setters do, or live bindings keep the
 * old value.
 */
#pragma once

#include "app/CoreMetaTypes.h"

#include <QDateTime>
#include <QObject>
#include <QVariant>

// The application core's flags and recording state under the names the shell's views use,
// recording the calls they make.
class FakeShellCore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isMenuPresented MEMBER isMenuPresented NOTIFY isMenuPresentedChanged)
    Q_PROPERTY(bool isThreadPresented MEMBER isThreadPresented NOTIFY isThreadPresentedChanged)
    Q_PROPERTY(bool isRecordingToolbarPresented MEMBER isRecordingToolbarPresented NOTIFY isRecordingToolbarPresentedChanged)
    Q_PROPERTY(QVariant currentMeetingTarget MEMBER currentMeetingTarget NOTIFY currentMeetingTargetChanged)
    Q_PROPERTY(QString recordingStateName MEMBER recordingStateName NOTIFY recordingStateChanged)
    Q_PROPERTY(QDateTime recordingStartedAt MEMBER recordingStartedAt NOTIFY recordingStateChanged)

public:
    bool isMenuPresented = true;
    bool isThreadPresented = false;
    bool isRecordingToolbarPresented = false;
    QVariant currentMeetingTarget;
    QString recordingStateName = QStringLiteral("notRecording");
    QDateTime recordingStartedAt;

    // What the views called, in order and with repeats; nothing here clears it.
    QList<QVariant> capturedTargets;
    int stopCount = 0;
    int trashCount = 0;

    void setMeetingTarget(const std::optional<ScreenRecordingTarget> &target)
    {
        // No target becomes an invalid QVariant, which QML sees as undefined. The signal is sent
        // for an equal target too.
        currentMeetingTarget = target ? QVariant::fromValue(*target) : QVariant();
        emit currentMeetingTargetChanged();
    }
    void setRecordingState(const QString &name, const QDateTime &startedAt = {})
    {
        // Both fields change before their shared signal, so no binding sees a new name with an old
        // start time.
        recordingStateName = name;
        recordingStartedAt = startedAt;
        emit recordingStateChanged();
    }

    Q_INVOKABLE void startCapture(const QVariant &target)
    {
        // Appended before the signal, so whoever waits for captureStarted finds the target in the
        // list.
        capturedTargets.append(target);
        emit captureStarted();
    }
    Q_INVOKABLE void stopRecording() { ++stopCount; }
    Q_INVOKABLE void trashRecording() { ++trashCount; }

signals:
    void isMenuPresentedChanged();
    void isThreadPresentedChanged();
    void isRecordingToolbarPresentedChanged();
    void currentMeetingTargetChanged();
    void recordingStateChanged();
    void captureStarted();
};
