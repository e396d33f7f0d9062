// corvane-screenshot [-W] -i [-r] <file.png>: an interactive screenshot of a region (or with -W a
// window) of the X11 screen, written as a PNG. Exits 0 with the file written, 0 without a file
// when the user cancels with Escape, and 1 when the screen cannot be read or the file written.
// On a Wayland session the desktop's own screenshot tool, through the Screenshot portal, chooses
// what to take (region or window alike), and its cancel is this tool's cancel.
#include "platform/desktop/linux/DesktopSession.h"
#include "platform/screen/ContentFilter.h"
#include "platform/screen/linux/X11ScreenshotManager.h"
#include "platform/screen/linux/ScreenshotPortal.h"
#include "platform/screen/linux/X11ShareableContent.h"
#include "tools/corvane-screenshot/ScreenshotToolOptions.h"
#include "tools/corvane-screenshot/SelectionOverlay.h"

#include <QApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cstdio>

namespace {

int fail(const QString &message)
{
    std::fputs(qPrintable(message + u'\n'), stderr);
    return 1;
}

// The Wayland way: the portal's interactive screenshot, copied to `outputPath` as a PNG.
int takeThroughThePortal(QApplication &application, const QString &outputPath)
{
    int status = 0;
    bool done = false;
    [&]() -> QCoro::Task<void> {
        try {
            std::fputs("selecting\n", stdout);
            std::fflush(stdout);
            const std::optional<QString> taken = co_await ScreenshotPortal::take(PortalAddress(), true);
            if (taken) {
                const QImage image(*taken);
                QImageWriter writer(outputPath, "png");
                if (image.isNull())
                    status = fail(QStringLiteral("corvane-screenshot: the desktop's screenshot cannot be read: ") + *taken);
                else if (!writer.write(image))
                    status = fail(QStringLiteral("corvane-screenshot: cannot write ") + outputPath + QStringLiteral(": ") + writer.errorString());
            }
        } catch (const std::exception &error) {
            status = fail(QStringLiteral("corvane-screenshot: ") + QString::fromUtf8(error.what()));
        }
        done = true;
        application.exit(status);
    }();
    return done ? status : application.exec();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const std::optional<ScreenshotToolOptions> options = ScreenshotToolOptions::parse(application.arguments().mid(1));
    if (!options)
        return fail(ScreenshotToolOptions::usage());

    if (DesktopSession::current().isWayland())
        return takeThroughThePortal(application, options->outputPath);

    X11ShareableContent content;
    if (!content.hasScreenCaptureAccess())
        return fail(QStringLiteral("corvane-screenshot: no X11 screen to capture"));
    ShareableContentSnapshot snapshot;
    QImage still;
    QRect screenArea;
    try {
        snapshot = content.current({false, true});
        for (const ShareableDisplay &display : snapshot.displays)
            screenArea |= display.frame.toAlignedRect();
        still = QImage(screenArea.size(), QImage::Format_ARGB32_Premultiplied);
        still.fill(Qt::black);
        QPainter painter(&still);
        for (const ShareableDisplay &display : snapshot.displays) {
            const QImage image = X11ScreenshotManager::grabImage(ContentFilter::displayExcluding(display, {}, {}), {});
            painter.drawImage(display.frame.translated(-screenArea.topLeft()), image);
        }
    } catch (const std::exception &error) {
        return fail(QStringLiteral("corvane-screenshot: ") + QString::fromUtf8(error.what()));
    }
    if (screenArea.isEmpty())
        return fail(QStringLiteral("corvane-screenshot: no display to capture"));

    QList<QRect> windows;
    for (auto window = snapshot.windows.crbegin(); window != snapshot.windows.crend(); ++window) {
        if (window->isOnScreen && !window->isDesktopWindow)
            windows.append(window->frame.toAlignedRect());
    }
    const auto mode = options->mode == ScreenshotToolOptions::Mode::Window ? SelectionOverlay::Mode::Window
                                                                           : SelectionOverlay::Mode::Region;
    SelectionOverlay overlay(still, screenArea, mode, windows);
    int status = 0;
    QObject::connect(&overlay, &SelectionOverlay::cancelled, &application, [&] { application.exit(0); });
    QObject::connect(&overlay, &SelectionOverlay::selected, &application, [&](QRect area) {
        overlay.hide();
        QImageWriter writer(options->outputPath, "png");
        if (!writer.write(overlay.crop(area))) {
            fail(QStringLiteral("corvane-screenshot: cannot write ") + options->outputPath + QStringLiteral(": ") + writer.errorString());
            status = 1;
        }
        application.exit(status);
    });
    overlay.show();
    // The grab brings Escape here without taking the focus: a focused overlay hands it to the root
    // window when it goes, and the window behind it, the chat panel, gets no keys until re-activated.
    overlay.grabKeyboard();
    // Tells a waiting caller (and the tests) that the selection has begun.
    std::fputs("selecting\n", stdout);
    std::fflush(stdout);
    return application.exec();
}
