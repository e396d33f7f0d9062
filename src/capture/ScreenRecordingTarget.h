#pragma once

#include "platform/screen/RunningApplication.h"
#include "platform/screen/ShareableDisplay.h"
#include "platform/screen/ShareableWindow.h"

#include <variant>

// What a recording or a screenshot shows. Equal targets are the same case with payloads equal by
// the shareable-content objects' own equality.
struct ScreenRecordingTarget
{
    struct Window
    {
        ShareableWindow window;
        bool operator==(const Window &) const = default;
    };
    struct Application
    {
        ShareableDisplay display;
        RunningApplication app;
        bool operator==(const Application &) const = default;
    };
    // The picker, with this window left out of the choice.
    struct ShowPickerAndDisallowWindow
    {
        ShareableWindow window;
        bool operator==(const ShowPickerAndDisallowWindow &) const = default;
    };
    struct ShowPicker
    {
        bool operator==(const ShowPicker &) const = default;
    };

    static ScreenRecordingTarget window(const ShareableWindow &window) { return {Window{window}}; }
    static ScreenRecordingTarget application(const ShareableDisplay &display, const RunningApplication &app)
    {
        return {Application{display, app}};
    }
    static ScreenRecordingTarget showPickerAndDisallowWindow(const ShareableWindow &window)
    {
        return {ShowPickerAndDisallowWindow{window}};
    }
    static ScreenRecordingTarget showPicker() { return {ShowPicker{}}; }

    std::variant<Window, Application, ShowPickerAndDisallowWindow, ShowPicker> value;

    bool operator==(const ScreenRecordingTarget &) const = default;
};
