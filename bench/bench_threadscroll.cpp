// A thread of 200 messages, 50 of them with a screenshot thumbnail, in the chat panel: the
// memory the panel adds once it has been scrolled from end to end, and the time of each frame
// while scrolling with the software renderer, 40 points a frame.
#include "ui/thread/FakeCore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(Corvane_ThreadPlugin)

namespace {

// Resident memory in MiB, from /proc.
double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

QQuickItem *findItem(QQuickItem *root, const char *name)
{
    if (root->objectName() == QLatin1String(name))
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication application(argc, argv);
    QTemporaryDir directory;

    const QString reply = QStringLiteral("Here is **an answer** with `code` and a list:\n\n- one\n- two\n\n```c\nint x = 42;\n```\n");
    QList<Message> thread;
    for (int index = 0; index < 200; ++index) {
        Message message;
        message.id = QUuid::createUuid();
        message.role = index % 2 ? MessageRole::Assistant : MessageRole::User;
        QList<MessageContentPart> parts{{MessageContentPart::Text{index % 2 ? reply : QStringLiteral("Question %1").arg(index)}}};
        if (index % 4 == 0) {
            QImage image(1440, 900, QImage::Format_RGB32);
            image.fill(QColor::fromHsv((index * 7) % 360, 160, 220));
            const QString path = directory.filePath(QStringLiteral("shot-%1.png").arg(index));
            image.save(path);
            parts.append({MessageContentPart::LocalImage{QUrl::fromLocalFile(path)}});
        }
        message.content = parts;
        thread.append(message);
    }

    const double before = residentMiB();
    FakeCore core;
    core.setMessages(thread);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData("import Corvane.Thread\nThreadView {}\n", QUrl());
    std::unique_ptr<QObject> object(component.createWithInitialProperties(
        {{"core", QVariant::fromValue<QObject *>(&core)}, {"screenshotCapturer", QVariant::fromValue<QObject *>(nullptr)}}));
    auto *view = qobject_cast<QQuickItem *>(object.get());
    if (!view) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    QQuickWindow window;
    view->setParentItem(window.contentItem());
    window.resize(520, 700);
    window.show();
    auto *list = findItem(view, "messageList");

    // Frame by frame from the top to the end and back, each frame moved by 40 points: the time
    // from the start of a frame's synchronisation to the end of its rendering, on the GUI thread.
    std::vector<double> frames;
    QElapsedTimer frameClock;
    QObject::connect(&window, &QQuickWindow::beforeSynchronizing, &window, [&] { frameClock.start(); }, Qt::DirectConnection);
    QObject::connect(&window, &QQuickWindow::afterRendering, &window, [&] {
        if (frameClock.isValid())
            frames.push_back(double(frameClock.nsecsElapsed()) / 1e6);
    }, Qt::DirectConnection);
    QEventLoop loop;
    bool down = true;
    int settle = 30;
    QTimer step;
    step.setInterval(16);
    QObject::connect(&step, &QTimer::timeout, &loop, [&] {
        if (settle > 0) { // the list lays out and the first pictures arrive
            QMetaObject::invokeMethod(list, "positionViewAtBeginning");
            if (--settle == 0)
                frames.clear();
            window.update();
            return;
        }
        // A list of rows of different heights moves its origin as it learns their heights.
        const double origin = list->property("originY").toDouble();
        const double end = origin + list->property("contentHeight").toDouble() - list->height();
        double y = list->property("contentY").toDouble() + (down ? 40 : -40);
        if (down && y >= end) {
            y = end;
            down = false;
        } else if (!down && y <= origin) {
            loop.quit();
            return;
        }
        list->setProperty("contentY", y);
        window.update();
    });
    QMetaObject::invokeMethod(list, "positionViewAtBeginning");
    step.start();
    loop.exec();
    const double after = residentMiB();

    std::printf("200 messages, 50 thumbnails: memory growth %.0f MiB (%.0f to %.0f MiB resident)\n", after - before, before, after);
    std::printf("%zu frames scrolling end to end and back: longest %.1f ms, 99th percentile %.1f ms, median %.1f ms, "
                "%ld over 16.7 ms\n",
                frames.size(), frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end()), percentile(frames, 0.99),
                percentile(frames, 0.5), long(std::count_if(frames.begin(), frames.end(), [](double f) { return f > 16.7; })));
    return 0;
}
