#pragma once

#include "base/PlatformService.h"
#include "platform/reporting/fake/FakeAlertPresenter.h"
#include "platform/audio/fake/FakeCaptureDeviceAuthorization.h"
#include "platform/screen/fake/FakeCaptureStream.h"
#include "platform/screen/fake/FakeContentSharingPicker.h"
#include "platform/reporting/fake/FakeCrashReporter.h"
#include "platform/mediafiles/fake/FakeMediaFactory.h"
#include "platform/screen/fake/FakeScreenshotManager.h"
#include "platform/screen/fake/FakeShareableContent.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

// Every platform service the capture code reaches, as fakes, and a private home whose Documents
// folder receives the captures. One per test function.
struct CaptureFakes
{
    CaptureFakes() { qputenv("HOME", home.path().toUtf8()); }

    QStringList reports() const { return crashReporter.capturedMessages(); }
    bool reported(const QString &text) const { return reports().contains(text); }
    QString documents() const { return home.filePath(QStringLiteral("Documents")); }

    QTemporaryDir home;
    FakeCrashReporter crashReporter;
    FakeAlertPresenter alertPresenter;
    FakeMediaFactory media;
    FakeCaptureStreamFactory streams;
    FakeCaptureDeviceAuthorization authorization;
    FakeContentSharingPicker picker;
    FakeShareableContent content;
    FakeScreenshotManager screenshots;

    PlatformService<CrashReporter>::Installation crashReporterInstalled{&crashReporter};
    PlatformService<AlertPresenter>::Installation alertPresenterInstalled{&alertPresenter};
    PlatformService<MediaFactory>::Installation mediaInstalled{&media};
    PlatformService<CaptureStreamFactory>::Installation streamsInstalled{&streams};
    PlatformService<CaptureDeviceAuthorization>::Installation authorizationInstalled{&authorization};
    PlatformService<ContentSharingPicker>::Installation pickerInstalled{&picker};
    PlatformService<ShareableContent>::Installation contentInstalled{&content};
    PlatformService<ScreenshotManager>::Installation screenshotsInstalled{&screenshots};
};

inline ShareableWindow testWindow(uint32_t id, const QString &title = {}, QRectF frame = QRectF(0, 0, 640, 480))
{
    ShareableWindow window;
    window.windowID = id;
    window.title = title;
    window.frame = frame;
    window.isOnScreen = true;
    return window;
}

inline ShareableDisplay testDisplay(uint32_t id, QRectF frame = QRectF(0, 0, 1920, 1080), double scale = 1.0)
{
    ShareableDisplay display;
    display.displayID = id;
    display.frame = frame;
    display.pointPixelScale = scale;
    return display;
}

// Runs posted events until `done` holds or five seconds pass.
inline bool spinUntil(const std::function<bool()> &done)
{
    return QTest::qWaitFor(done, 5000);
}

// Runs the task to its end on a nested event loop; what it throws is thrown here.
template <typename T>
T awaitTask(QCoro::Task<T> task)
{
    std::exception_ptr error;
    bool done = false;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
    auto run = [&]() -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(task);
            else
                result = co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    QCoro::Task<void> running = run();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}
