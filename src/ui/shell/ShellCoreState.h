#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The application core's flags and recording state as the shell's views read them, reached by
// property name so that any object with the same properties serves (CorvaneApp in the
// application, a double in tests). Writes and calls go to the core.
class ShellCoreState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *core READ core WRITE setCore NOTIFY coreChanged)
    Q_PROPERTY(bool isMenuPresented READ isMenuPresented NOTIFY changed)
    Q_PROPERTY(bool isThreadPresented READ isThreadPresented NOTIFY changed)
    Q_PROPERTY(bool isRecordingToolbarPresented READ isRecordingToolbarPresented NOTIFY changed)
    // A ScreenRecordingTarget in a QVariant, or null.
    Q_PROPERTY(QVariant currentMeetingTarget READ currentMeetingTarget NOTIFY changed)
    Q_PROPERTY(QString recordingStateName READ recordingStateName NOTIFY changed)
    Q_PROPERTY(QDateTime recordingStartedAt READ recordingStartedAt NOTIFY changed)

public:
    explicit ShellCoreState(QObject *parent = nullptr);

    QObject *core() const { return m_core; }
    void setCore(QObject *core);

    bool isMenuPresented() const;
    bool isThreadPresented() const;
    bool isRecordingToolbarPresented() const;
    QVariant currentMeetingTarget() const;
    QString recordingStateName() const;
    QDateTime recordingStartedAt() const;

    // The running recording's stop and trash actions.
    Q_INVOKABLE void stopRecording();
    Q_INVOKABLE void trashRecording();

signals:
    void coreChanged();
    void changed();

private:
    QVariant read(const char *property) const;

    QPointer<QObject> m_core;
};
