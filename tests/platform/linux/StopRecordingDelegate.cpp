/*
 * Passes each report to this object's thread by a queued call, which appends the error before
 * emitting, so a slot finds it listed.
 */
#include "StopRecordingDelegate.h"

void StopRecordingDelegate::streamDidStopWithError(CaptureStream &, const QString &error)
{
    QMetaObject::invokeMethod(this, [this, error] {
        errors.append(error);
        emit stopped();
    }, Qt::QueuedConnection);
}

void StopRecordingDelegate::streamDidLoseSystemAudio(CaptureStream &, const QString &error)
{
    QMetaObject::invokeMethod(this, [this, error] {
        audioErrors.append(error);
        emit audioLost();
    }, Qt::QueuedConnection);
}
