#pragma once

#include "platform/screen/ShareableContent.h"

#include <QString>

#include <mutex>
#include <optional>

// Shareable content that a test scripts: windows, displays and applications it adds, changes and
// removes, a failure to read, and the capture access answer.
class FakeShareableContent : public ShareableContent
{
public:
    // Adds the window on top of the others, or replaces the one with the same windowID in place.
    void setWindow(const ShareableWindow &window);
    void removeWindow(uint32_t windowID);
    void setDisplays(QList<ShareableDisplay> displays);
    // An application listed even without windows; owners of windows are listed anyway.
    void addApplication(const RunningApplication &application);
    // While set, current() throws a TextError with this text.
    void setFailure(std::optional<QString> failure);
    void setScreenCaptureAccess(bool granted);
    int queryCount() const;

    bool hasScreenCaptureAccess() override;
    ShareableContentSnapshot current(const ShareableContentQuery &query = {}) override;

private:
    mutable std::mutex m_mutex;
    QList<ShareableWindow> m_windows;
    QList<ShareableDisplay> m_displays;
    QList<RunningApplication> m_applications;
    std::optional<QString> m_failure;
    bool m_screenCaptureAccess = true;
    int m_queryCount = 0;
};
