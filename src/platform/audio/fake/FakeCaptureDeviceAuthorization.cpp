/*
 * Answers an audio request at once from the set status, or holds it until answer() settles the
 * status.
 */
#include "platform/audio/fake/FakeCaptureDeviceAuthorization.h"

void FakeCaptureDeviceAuthorization::requestAudioAccess(std::function<void(bool granted)> completion)
{
    ++m_requests;
    if (m_status == Status::notDetermined) {
        m_pending = std::move(completion);
        emit requestHeld();
        return;
    }
    completion(m_status == Status::authorized);
}

void FakeCaptureDeviceAuthorization::answer(bool granted)
{
    m_status = granted ? Status::authorized : Status::denied;
    if (auto pending = std::move(m_pending)) {
        // A moved-from std::function has an unspecified state; clearing it makes
        // hasPendingRequest() false before the callback runs.
        m_pending = nullptr;
        pending(granted);
    }
}
