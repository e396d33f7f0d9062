#include "capture/CaptureTargetPicking.h"

#include "BuildConfig.h"

namespace CaptureTargetPicking {

std::optional<ContentFilter> contentFilter(const ScreenRecordingTarget &target)
{
    if (const auto *window = std::get_if<ScreenRecordingTarget::Window>(&target.value))
        return ContentFilter::desktopIndependentWindow(window->window);
    if (const auto *application = std::get_if<ScreenRecordingTarget::Application>(&target.value))
        return ContentFilter::displayIncludingApplications(application->display, {application->app}, {});
    return std::nullopt;
}

namespace {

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

void presentPicker(ContentSharingPicker &picker, const ScreenRecordingTarget &target, DisallowedWindowModes modes)
{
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
        configuration.excludedWindowIDs = disallowed ? QList<uint32_t>{disallowed->window.windowID} : QList<uint32_t>{};
    });
    picker.present(disallowed ? ShareableContentStyle::display : ShareableContentStyle::window);
}

} // namespace CaptureTargetPicking
