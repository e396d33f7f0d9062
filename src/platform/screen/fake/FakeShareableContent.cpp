/*
 * Keeps scripted windows, displays and applications behind one mutex and copies them into a
 * snapshot for each read, so a test can change them while other threads query. The order of the
 * window list is the stacking order that snapshots report.
 */
#include "platform/screen/fake/FakeShareableContent.h"

#include "diagnostics/TextError.h"

#include <algorithm>

void FakeShareableContent::setWindow(const ShareableWindow &window)
{
    std::lock_guard lock(m_mutex);
    // Equality compares windowID alone, so a window with a new title or frame still finds its old
    // entry and keeps its place in the stack; an unknown ID goes to the end, which is the top.
    const auto existing = std::find(m_windows.begin(), m_windows.end(), window);
    if (existing != m_windows.end())
        *existing = window;
    else
        m_windows.append(window);
}

void FakeShareableContent::removeWindow(uint32_t windowID)
{
    std::lock_guard lock(m_mutex);
    m_windows.removeIf([windowID](const ShareableWindow &window) { return window.windowID == windowID; });
}

void FakeShareableContent::setDisplays(QList<ShareableDisplay> displays)
{
    std::lock_guard lock(m_mutex);
    m_displays = std::move(displays);
}

void FakeShareableContent::addApplication(const RunningApplication &application)
{
    std::lock_guard lock(m_mutex);
    if (!m_applications.contains(application))
        m_applications.append(application);
}

void FakeShareableContent::setFailure(std::optional<QString> failure)
{
    std::lock_guard lock(m_mutex);
    m_failure = std::move(failure);
}

void FakeShareableContent::setScreenCaptureAccess(bool granted)
{
    std::lock_guard lock(m_mutex);
    m_screenCaptureAccess = granted;
}

int FakeShareableContent::queryCount() const
{
    std::lock_guard lock(m_mutex);
    return m_queryCount;
}

bool FakeShareableContent::hasScreenCaptureAccess()
{
    std::lock_guard lock(m_mutex);
    return m_screenCaptureAccess;
}

ShareableContentSnapshot FakeShareableContent::current(const ShareableContentQuery &query)
{
    std::lock_guard lock(m_mutex);
    // Counted before the failure is thrown, so failed reads show in queryCount() too.
    ++m_queryCount;
    if (m_failure)
        throw TextError(*m_failure);
    ShareableContentSnapshot snapshot;
    snapshot.displays = m_displays;
    snapshot.applications = m_applications;
    for (const ShareableWindow &window : m_windows) {
        if ((query.onScreenWindowsOnly && !window.isOnScreen) || (query.excludeDesktopWindows && window.isDesktopWindow))
            continue;
        snapshot.windows.append(window);
        // Reached only by windows that passed the filter: the owner of a skipped window is listed
        // only through another window or addApplication(). An owner of two listed windows appears
        // once.
        if (window.owningApplication && !snapshot.applications.contains(*window.owningApplication))
            snapshot.applications.append(*window.owningApplication);
    }
    return snapshot;
}
