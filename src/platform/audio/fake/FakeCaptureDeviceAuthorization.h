#pragma once

#include "platform/audio/CaptureDeviceAuthorization.h"

#include <QObject>

#include <functional>

// Audio authorization as a test sets it. A request while not determined is held until answer().
class FakeCaptureDeviceAuthorization final : public QObject, public CaptureDeviceAuthorization
{
    Q_OBJECT

public:
    Status audioAuthorizationStatus() override { return m_status; }
    void requestAudioAccess(std::function<void(bool granted)> completion) override;

    void setStatus(Status status) { m_status = status; }
    // Answers a held request; the status becomes authorized or denied.
    void answer(bool granted);
    int requestCount() const { return m_requests; }
    bool hasPendingRequest() const { return bool(m_pending); }

signals:
    // A request is held, on the requesting thread.
    void requestHeld();

private:
    Status m_status = Status::authorized;
    int m_requests = 0;
    std::function<void(bool)> m_pending;
};
