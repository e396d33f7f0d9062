#include "platform/accessibility/linux/AtspiShareableContent.h"

#include "platform/screen/MergedWindowList.h"

#include <QThread>

AtspiShareableContent::AtspiShareableContent(ShareableContent *base, bool withAccessibleFrames)
    : m_base(base), m_withAccessibleFrames(withAccessibleFrames)
{
}

AtspiShareableContent::~AtspiShareableContent() = default;

bool AtspiShareableContent::hasScreenCaptureAccess()
{
    return m_base && m_base->hasScreenCaptureAccess();
}

ShareableContentSnapshot AtspiShareableContent::current(const ShareableContentQuery &query)
{
    ShareableContentSnapshot snapshot = m_base ? m_base->current(query) : ShareableContentSnapshot();
    if (!m_withAccessibleFrames)
        return snapshot;
    QList<ShareableWindow> frames = accessibleFrames();
    if (query.onScreenWindowsOnly)
        frames.removeIf([](const ShareableWindow &window) { return !window.isOnScreen; });
    snapshot.windows = MergedWindowList::merge(snapshot.windows, frames);
    for (const ShareableWindow &window : std::as_const(snapshot.windows)) {
        const std::optional<RunningApplication> &owner = window.owningApplication;
        const bool known = owner && std::any_of(snapshot.applications.cbegin(), snapshot.applications.cend(),
                                                [&](const RunningApplication &other) { return other.processID == owner->processID; });
        if (owner && !known)
            snapshot.applications.append(*owner);
    }
    return snapshot;
}

QList<ShareableWindow> AtspiShareableContent::accessibleFrames()
{
    QList<ShareableWindow> windows;
    auto read = [this, &windows] {
        for (const AtspiDesktop::Frame &frame : m_desktop.frames())
            windows.append(frame.window);
    };
    if (QThread::currentThread() == m_guiThreadContext.thread())
        read();
    else
        QMetaObject::invokeMethod(&m_guiThreadContext, read, Qt::BlockingQueuedConnection);
    return windows;
}
