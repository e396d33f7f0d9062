#include "platform/screen/MergedWindowList.h"

#include <QSet>

namespace {

std::optional<std::pair<int64_t, QString>> identity(const ShareableWindow &window)
{
    if (!window.owningApplication || window.owningApplication->processID <= 0)
        return std::nullopt;
    return std::pair(window.owningApplication->processID, window.title.value_or(QString()));
}

} // namespace

QList<ShareableWindow> MergedWindowList::merge(const QList<ShareableWindow> &x11Windows, const QList<ShareableWindow> &accessibleFrames)
{
    QSet<std::pair<int64_t, QString>> listed;
    for (const ShareableWindow &window : x11Windows) {
        if (const auto key = identity(window))
            listed.insert(*key);
    }
    QList<ShareableWindow> merged = x11Windows;
    for (const ShareableWindow &frame : accessibleFrames) {
        const auto key = identity(frame);
        if (!key || !listed.contains(*key))
            merged.append(frame);
    }
    return merged;
}
