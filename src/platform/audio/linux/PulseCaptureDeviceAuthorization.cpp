/*
 * Finds out whether recording is possible by asking the server for the default source's format; an
 * exception on the way counts as denied.
 */
#include "platform/audio/linux/PulseCaptureDeviceAuthorization.h"

#include "platform/audio/linux/PulseRecordStream.h"

CaptureDeviceAuthorization::Status PulseCaptureDeviceAuthorization::audioAuthorizationStatus()
{
    try {
        PulseRecordStream probe(PulseRecordStream::defaultSource, QByteArrayLiteral("Authorization probe"));
        return probe.deviceFormat().isValid() ? Status::authorized : Status::denied;
    } catch (const std::exception &) {
        return Status::denied;
    }
}

void PulseCaptureDeviceAuthorization::requestAudioAccess(std::function<void(bool granted)> completion)
{
    // Nothing is prompted or deferred: the completion runs on the calling thread before this
    // returns.
    completion(audioAuthorizationStatus() == Status::authorized);
}
