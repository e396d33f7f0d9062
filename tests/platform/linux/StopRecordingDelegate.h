#pragma once

#include "platform/screen/CaptureStream.h"

#include <QObject>
#include <QStringList>

// Keeps what a capture stream reports, on the test's thread: its stop with an error and its loss of
// system audio, each with a signal to wait for.
class StopRecordingDelegate : public QObject, public CaptureStreamDelegate
{
    Q_OBJECT

public:
    void streamDidStopWithError(CaptureStream &stream, const QString &error) override;
    void streamDidLoseSystemAudio(CaptureStream &stream, const QString &error) override;

    QStringList errors;
    QStringList audioErrors;

signals:
    void stopped();
    void audioLost();
};
