/*
 * Turns a recording target into a content filter, or shows the system picker for targets that
 * leave the choice to the user. presentPicker() records who asked before it configures and shows
 * the picker; when an answer comes, takePick() tells an observer whether it is the one meant, and
 * uses the request up. forgetPicks() withdraws an observer's requests. These three share one
 * mutex-guarded map.
 */
#include "capture/CaptureTargetPicking.h"

#include "BuildConfig.h"

#include <map>
#include <mutex>

namespace CaptureTargetPicking {

std::optional<ContentFilter> contentFilter(const ScreenRecordingTarget &target)
{
    if (const auto *window = std::get_if<ScreenRecordingTarget::Window>(&target.value))
        return ContentFilter::desktopIndependentWindow(window->window);
    if (const auto *application = std::get_if<ScreenRecordingTarget::Application>(&target.value))
        return ContentFilter::displayIncludingApplications(application->display, {application->app}, {});
    // The remaining targets name no content to capture by themselves, so there is no filter to
    // build for them here.
    return std::nullopt;
}

namespace {

struct PickRequests
{
    // Guards the map below. Its pointers are only compared, never followed, so an entry does not
    // keep its picker or observer alive.
    std::mutex mutex;
    // Per picker, the observer whose presentation is the one shown or answered next.
    std::map<const ContentSharingPicker *, const ContentSharingPickerObserver *> requesters;
};

PickRequests &pickRequests()
{
    static PickRequests requests;
    return requests;
}

// One configuration row: read, change one field, write back; nothing without a configuration.
template <typename Change>
void changeConfiguration(ContentSharingPicker &picker, Change change)
{
    std::optional<ContentSharingPickerConfiguration> configuration = picker.configuration();
    if (!configuration)
        return;
    change(*configuration);
    picker.setConfiguration(*configuration);
}

} // namespace

void presentPicker(ContentSharingPicker &picker, const ScreenRecordingTarget &target, DisallowedWindowModes modes,
                   const ContentSharingPickerObserver *requester)
{
    {
        // The request is stored before the picker is shown, so that an early answer finds it, and
        // replaces an earlier one for the same picker. The lock ends with this block, so a
        // takePick() made from within the picker calls below does not deadlock.
        PickRequests &requests = pickRequests();
        std::lock_guard lock(requests.mutex);
        requests.requesters[&picker] = requester;
    }
    const auto *disallowed = std::get_if<ScreenRecordingTarget::ShowPickerAndDisallowWindow>(&target.value);
    picker.setActive(true);
    changeConfiguration(picker, [](auto &configuration) { configuration.allowsChangingSelectedContent = false; });
    changeConfiguration(picker, [](auto &configuration) {
        configuration.excludedBundleIDs = QStringList{QString::fromUtf8(BuildConfig::applicationId)};
    });
    if (disallowed && modes == DisallowedWindowModes::singleDisplayOnly)
        changeConfiguration(picker, [](auto &configuration) {
            configuration.allowedPickerModes = ContentSharingPickerModes(ContentSharingPickerMode::singleDisplay);
        });
    changeConfiguration(picker, [disallowed](auto &configuration) {
        // Written even when there is nothing to exclude, so that a window excluded by an earlier
        // presentation does not stay hidden in this one.
        configuration.excludedWindowIDs = disallowed ? QList<uint32_t>{disallowed->window.windowID} : QList<uint32_t>{};
    });
    picker.present(disallowed ? ShareableContentStyle::display : ShareableContentStyle::window);
}

// Answers true once per request. If A presents and then B on the same picker, A gets false, B gets
// true, and a second call by B gets false.
bool takePick(const ContentSharingPicker &picker, const ContentSharingPickerObserver *observer)
{
    PickRequests &requests = pickRequests();
    std::lock_guard lock(requests.mutex);
    const auto requester = requests.requesters.find(&picker);
    if (requester == requests.requesters.end() || requester->second != observer)
        return false;
    requests.requesters.erase(requester);
    return true;
}

void forgetPicks(const ContentSharingPickerObserver *observer)
{
    PickRequests &requests = pickRequests();
    std::lock_guard lock(requests.mutex);
    // One observer may be waiting on several pickers, so the whole map is searched by value.
    std::erase_if(requests.requesters, [observer](const auto &entry) { return entry.second == observer; });
}

} // namespace CaptureTargetPicking
