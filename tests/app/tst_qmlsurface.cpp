/*
 * Exercises the core from QML at two levels: an inline component binds to the core's properties
 * and writes them back, and a recording driven through fakes brings up the toolbar panel, whose
 * button then ends it. Every test function gets a new QML engine from init() and builds its own
 * CoreFixture. Control in the second test passes from the toggle request to the picker, the stream
 * and the toolbar, and each step waits for the one before it.
 */
#include "CoreFixture.h"

#include "app/FloatingPanelFactory.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// A QML module linked in statically is registered through its plugin, so without these imports the
// engine could not resolve the modules' types.
Q_IMPORT_QML_PLUGIN(Corvane_CorePlugin)
Q_IMPORT_QML_PLUGIN(Corvane_ShellPlugin)

namespace {

// Returns the first item of that name in the object tree of a top-level Quick window, or null when
// there is none. Null is also a result the toolbar test relies on, to show that the panel has
// gone.
QQuickItem *findView(const QString &objectName)
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (auto *quickWindow = qobject_cast<QQuickWindow *>(window)) {
            if (auto *item = quickWindow->findChild<QQuickItem *>(objectName))
                return item;
        }
    }
    return nullptr;
}

} // namespace

// What the views see of the core through the QML module Corvane.Core, and a view of the shell hosted
// by the core's real floating panel.
class QmlSurfaceTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    }
    // Runs after the test function has returned, so the component, view or panel factory made with
    // the engine has ended before the engine does.
    void cleanup() { m_engine.reset(); }

    void viewsReadAndWriteTheCoreFromQml()
    {
        CoreFixture f;
        // The component reads the AppState singleton, which is compared with the shared instance
        // below, so the core is given that same instance. The toolbar test passes null and drives
        // the fixture's appState instead.
        CorvaneApp &core = f.app(&AppState::shared());
        QQmlComponent component(m_engine.get());
        // The properties below `core` are bindings, so later reads show whether change
        // notifications reach QML. Adding 0 to toggleRecordingCount writes back the value just
        // read, which uses the setter and leaves the shared count as it was.
        component.setData("import QtQml\n"
                          "import Corvane.Core\n"
                          "QtObject {\n"
                          "    required property CorvaneApp core\n"
                          "    property int chats: AppState.toggleChatCount\n"
                          "    property string input: core.inputValue\n"
                          "    property bool streaming: core.streamingMessage !== null\n"
                          "    property string recording: core.recordingStateName\n"
                          "    property int screenshots: core.screenshotUrls.length\n"
                          "    function write() { core.inputValue = 'from a view'; core.isMenuPresented = true;"
                          " core.screenshotUrls = ['file:///tmp/a.png']; AppState.toggleRecordingCount += 0 }\n"
                          "}\n",
                          QUrl(QStringLiteral("qrc:/tests/Surface.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        // `core` is a required property, so it has to be supplied during creation; setting it
        // afterwards would be too late. The caller owns the created object.
        std::unique_ptr<QObject> view(
            component.createWithInitialProperties({{QStringLiteral("core"), QVariant::fromValue<QObject *>(&core)}}));
        QVERIFY2(view, qPrintable(component.errorString()));

        QCOMPARE(view->property("chats").toInt(), AppState::shared().toggleChatCount());
        QCOMPARE(view->property("streaming").toBool(), false);
        QCOMPARE(view->property("recording").toString(), QStringLiteral("notRecording"));
        core.setInputValue(QStringLiteral("typed"));
        QCOMPARE(view->property("input").toString(), QStringLiteral("typed"));
        core.setStreamingMessage(Message{QUuid::createUuid(), MessageRole::Assistant, std::nullopt, std::nullopt, false});
        QCOMPARE(view->property("streaming").toBool(), true);

        // The view lives on this thread, so the call runs at once and its writes can be checked on
        // the next line.
        QMetaObject::invokeMethod(view.get(), "write");
        QCOMPARE(core.inputValue(), QStringLiteral("from a view"));
        QVERIFY(core.isMenuPresented());
        QCOMPARE(core.screenshotUrls(), QList<QUrl>{QUrl(QStringLiteral("file:///tmp/a.png"))});
        QCOMPARE(view->property("screenshots").toInt(), 1);
    }

    void recordingToolbarHostsTheShellView()
    {
        CoreFixture f;
        FloatingPanelFactory panels(*m_engine);
        CorvaneApp &core = f.app(nullptr, &panels);
        // The spy exists before the request, so it sees the toolbar's first change.
        QSignalSpy toolbar(&core, &CorvaneApp::isRecordingToolbarPresentedChanged);
        f.appState.requestToggleRecording();
        // The request is acted on in a later turn of the event loop, so that turn must pass before
        // the fake picker can answer it.
        CoreFixture::runPostedEvents();
        f.capture.picker.chooseContent(ContentFilter::desktopIndependentWindow(testWindow(42)));
        QVERIFY(toolbar.wait());
        // Gives the recording a picture before it is stopped. The engine appends on its own queue,
        // hence the wait, which reads the first writer input and so needs a recording already
        // under way.
        f.capture.streams.lastStream()->pushFrame(MediaTime(1, 1));
        QVERIFY(f.capture.waitForFirstVideoSample());

        QQuickItem *view = findView(QStringLiteral("recordingToolbarView"));
        QVERIFY2(view, qPrintable(f.capture.reports().join(u'\n')));
        QVERIFY(view->window()->isVisible());
        QCOMPARE(view->window()->size(), QSize(170, 50));
        QQuickItem *stop = view->findChild<QQuickItem *>(QStringLiteral("stopButton"));
        QVERIFY(stop && stop->isVisible());

        // The view's stop button is the recording state's stop action.
        QMetaObject::invokeMethod(stop, "clicked");
        // wait() counts only signals sent after it is called, so this relies on the stop finishing
        // in a later turn and not inside the click.
        QVERIFY(toolbar.wait());
        QVERIFY(!core.isRecordingToolbarPresented());
        // From here on `view` and `stop` belong to a closed panel and must not be used.
        QVERIFY(!findView(QStringLiteral("recordingToolbarView")));
        QVERIFY(core.screenRecorder().completedRecording());
    }

private:
    std::unique_ptr<QQmlEngine> m_engine;
};

QTEST_MAIN(QmlSurfaceTest)
#include "tst_qmlsurface.moc"
