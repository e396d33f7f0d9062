#pragma once

#include "capture/ScreenRecordingTarget.h"
#include "platform/screen/ContentFilter.h"
#include "platform/screen/ContentSharingPicker.h"

#include <optional>

// How the recorder and the screenshot capturer turn a target into content: the direct targets
// become a filter, the picker targets configure and present the shared picker.
namespace CaptureTargetPicking {

// The filter of a `window` or `application` target; none for the picker targets.
std::optional<ContentFilter> contentFilter(const ScreenRecordingTarget &target);

enum class DisallowedWindowModes { untouched, singleDisplayOnly };

// Activates the picker, writes the configuration for `target` (this application always left out)
// and presents it for `requester`. With singleDisplayOnly, a target that leaves a window out also
// limits the picker to choosing one display. The configuration stays on the shared picker.
void presentPicker(ContentSharingPicker &picker, const ScreenRecordingTarget &target, DisallowedWindowModes modes,
                   const ContentSharingPickerObserver *requester);

// The shared picker's answers reach every registered observer, but only the one that presented it
// last may act on them: true once for that observer, which then no longer holds the pick.
bool takePick(const ContentSharingPicker &picker, const ContentSharingPickerObserver *observer);
// An observer that goes away gives up the pick it holds.
void forgetPicks(const ContentSharingPickerObserver *observer);

} // namespace CaptureTargetPicking
