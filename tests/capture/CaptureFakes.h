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

#include "AwaitTask.h"
#include "SignalWait.h"

#include <QEventLoop>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

// Every platform service the capture code reaches, as fakes, and a private home whose Documents
// folder receives the captures. One per test function.
struct CaptureFakes
{
    CaptureFakes() { qputenv("HOME", home.path().toUtf8()); }

    QStringList reports() const { return crashReporter.capturedMessages(); }
    bool reported(const QString &text) const { return reports().contains(text); }
    QString documents() const { return home.filePath(QStringLiteral("Documents")); }
    // Until the first recording's video input holds a sample; the engine appends on its own queue.
    bool waitForFirstVideoSample() const
    {
        const FakeAssetWriterInput &video = *media.writerInputs.at(0);
        return waitForSignalUntil(&video, &FakeAssetWriterInput::sampleAppended, [&] { return !video.appended().empty(); });
    }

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

// Runs what was posted to the GUI thread before this call. The capture code starts its reactions
// there on a later turn, so a reaction that did not begin by now was never asked for.
inline void runPostedWork()
{
    QEventLoop loop;
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    loop.exec();
}

// Keeps the event loop running for that long, for what is about time itself: a recording of a
// given length.
inline void runEventLoopFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}
