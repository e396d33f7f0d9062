/*
 * Drives the core as the user and the system would and checks how it reacts: chat and recording
 * toggles, window activations, finished recordings, uploads, screenshots and meeting windows. Each
 * test builds its own fixture, creates the core, and then changes a counter or a fake. Reactions
 * are queued on the event loop, so a test either runs the posted events or waits for a signal
 * before it looks at the result. What the core asked of its panels is read from the factory's
 * records, and what it sent is read from the loopback backend and the upload fake.
 */
#include "CoreFixture.h"
#include "SignalWait.h"

#include "platform/accessibility/fake/FakeAccessibilityElement.h"
#include "platform/network/linux/ChunkedDirectUploader.h"

#include <QNetworkAccessManager>

#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

namespace {

// The process ID links this application to its accessibility tree in the fake, so both must use
// the same number.
const RunningApplication editor{QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), 10};

// The editor's accessibility tree, with a focused window of that title; the window, to retitle.
std::shared_ptr<FakeAccessibilityElement> giveEditorAFocusedWindow(CoreFixture &f, const QString &title)
{
    auto tree = std::make_shared<FakeAccessibilityElement>(QStringLiteral("app"));
    auto window = std::make_shared<FakeAccessibilityElement>(QStringLiteral("window"));
    window->titleText = title;
    // The focused window is where the title of the current activity is read from. Because the
    // pointer is shared, changing titleText later changes what the tree reports.
    tree->focusedWindowElement = window;
    f.accessibility.setApplicationElement(editor.processID, tree);
    return window;
}

} // namespace

class AppReactionsTest : public QObject
{
    Q_OBJECT

private slots:
    void startsEmptyAndReactsToNothing();
    void viewsGetTheCoreAndItsObjects();
    void chatToggleAsksForPermissions_data();
    void chatToggleAsksForPermissions();
    void chatToggleShowsHidesAndReshowsOnePanel();
    void closingTheThreadPanelResetsItsFlag();
    void countersGoOnPastThirtyTwoBits();
    void toggleChatVisibility();
    void activityChangesReachTheCoreOnce();
    void recordingToggleAsksForPermissions_data();
    void recordingToggleAsksForPermissions();
    void menuRecordItemHidesTheThreadFirst();
    void stopFromToolbarUploadsTheRecording();
    void recordingReachesTheBackendThroughTheRealUploader();
    void trashFromToolbarKeepsTheFileAndUploadsNothing();
    void recordShortcutWhileRecordingClosesTheToolbarAtOnce();
    void uploadThatGivesUpOffersTheRecording();
    void earlierUploadLeavesARunningRecordingsToolbar();
    void failedStopLeavesTheToolbarToTheToggle();
    void finishedScreenshotJoinsTheChat();
    void meetingWindowBecomesTheTarget_data();
    void meetingWindowBecomesTheTarget();
    void meetingTargetFollowsTheLastChange();

private:
    // Starts a recording of a window through the record toggle and the picker, with its first frame.
    static void startRecording(CoreFixture &f);
    // Records, stops and waits for the upload to start; the recording's file, which the media fakes
    // do not write, is put where the recorder said it is. Its path.
    static QString recordUntilUploading(CoreFixture &f);
};

// A failed check in here returns from this helper alone: the test is marked as failed, but its
// caller goes on.
void AppReactionsTest::startRecording(CoreFixture &f)
{
    CorvaneApp &core = f.app();
    // Watches the toolbar from before the request, since its appearance is the sign that the
    // capture has started.
    QSignalSpy toolbar(&core, &CorvaneApp::isRecordingToolbarPresentedChanged);
    f.appState.requestToggleRecording();
    CoreFixture::runPostedEvents();
    // The toggle only opens the picker. Recording begins once a window is chosen there.
    QVERIFY(f.capture.picker.isActive());
    f.capture.picker.chooseContent(ContentFilter::desktopIndependentWindow(testWindow(42, QStringLiteral("Notes"))));
    QVERIFY(toolbar.wait());
    // One frame is enough for the recorder to have a first sample. Without it a stop gives no
    // finished recording, as the failed stop test shows.
    f.capture.streams.lastStream()->pushFrame(MediaTime(1, 1));
    QVERIFY(f.capture.waitForFirstVideoSample());
}

void AppReactionsTest::startsEmptyAndReactsToNothing()
{
    CoreFixture f;
    CorvaneApp &core = f.app();
    CoreFixture::runPostedEvents();

    QVERIFY(core.messages().isEmpty());
    QVERIFY(!core.streamingMessage());
    QVERIFY(core.inputValue().isEmpty());
    QVERIFY(core.screenshotUrls().isEmpty());
    QVERIFY(!core.isSubmitting() && !core.isMenuPresented() && !core.isThreadPresented());
    QVERIFY(!core.isRecordingToolbarPresented() && !core.isThreadHidden() && !core.shouldTrashRecording());
    QCOMPARE(core.recordingStateName(), QStringLiteral("notRecording"));
    QVERIFY(!core.currentMeetingTarget() && !core.currentActivity());
    QVERIFY(core.actionResults().isEmpty() && core.integrationSpecs().empty());
    // An empty optional reaches QML as null and not as an undefined or invalid value, so bindings
    // can compare with null.
    QCOMPARE(core.property("streamingMessage"), QVariant::fromValue(nullptr));
    QCOMPARE(core.property("currentActivity"), QVariant::fromValue(nullptr));
    QCOMPARE(core.property("currentMeetingTarget"), QVariant::fromValue(nullptr));
    QCOMPARE(f.appState.toggleChatCount(), 0);
    QCOMPARE(f.appState.toggleRecordingCount(), 0);
    // The values present at start-up make no reaction run.
    QVERIFY(f.panelFactory.panels.isEmpty());
    QCOMPARE(f.permissionsWindow.shown, 0);
    QVERIFY(!f.capture.picker.isActive());
}

void AppReactionsTest::viewsGetTheCoreAndItsObjects()
{
    CoreFixture f;
    CorvaneApp &core = f.app();
    QCOMPARE(core.property("screenRecorder").value<QObject *>(), &core.screenRecorder());
    QCOMPARE(core.property("screenshotCapturer").value<QObject *>(), &core.screenshotCapturer());

    const QVariantMap menu = core.menuViewProperties();
    // The view receives the same objects the core uses, not copies, so the comparison is by
    // address.
    QCOMPARE(menu.value(QStringLiteral("core")).value<QObject *>(), &core);
    QCOMPARE(menu.value(QStringLiteral("appState")).value<QObject *>(), &f.appState);
    QCOMPARE(menu.value(QStringLiteral("screenRecorder")).value<QObject *>(), &core.screenRecorder());
    QCOMPARE(menu.value(QStringLiteral("screenshotCapturer")).value<QObject *>(), &core.screenshotCapturer());
    QCOMPARE(menu.value(QStringLiteral("meetingTargetId")).toInt(), 1);
    QCOMPARE(menu.value(QStringLiteral("dismissedMeetingTargetId")).toInt(), 0);

    // Properties written from QML as variants reach the C++ state.
    const Message reply{QUuid::createUuid(), MessageRole::Assistant, std::nullopt, std::nullopt, false};
    // setProperty goes through the meta-object system, as a write from QML does. It also returns
    // false when the variant cannot be converted to the property's type.
    QVERIFY(core.setProperty("streamingMessage", QVariant::fromValue(reply)));
    QCOMPARE(core.streamingMessage(), std::optional<Message>(reply));
    // Writing null clears the optional, the reverse of reading an empty one.
    QVERIFY(core.setProperty("streamingMessage", QVariant::fromValue(nullptr)));
    QVERIFY(!core.streamingMessage());
}

void AppReactionsTest::chatToggleAsksForPermissions_data()
{
    // Names the one permission that is withheld in the row. The fixture grants all of them, so
    // each row proves that this one alone is enough to stop the chat.
    QTest::addColumn<QString>("missing");
    QTest::newRow("all granted") << QString();
    QTest::newRow("screen capture denied") << QStringLiteral("screen");
    QTest::newRow("accessibility not trusted") << QStringLiteral("accessibility");
    QTest::newRow("microphone never asked") << QStringLiteral("microphone");
    QTest::newRow("speech recognition restricted") << QStringLiteral("speech");
}

void AppReactionsTest::chatToggleAsksForPermissions()
{
    QFETCH(QString, missing);
    CoreFixture f;
    CorvaneApp &core = f.app();
    // Each setter withholds its permission only when the row names it and otherwise confirms the
    // grant.
    f.capture.content.setScreenCaptureAccess(missing != QLatin1String("screen"));
    f.accessibility.setProcessTrusted(missing != QLatin1String("accessibility"));
    if (missing == QLatin1String("microphone"))
        f.capture.authorization.setStatus(CaptureDeviceAuthorization::Status::notDetermined);
    if (missing == QLatin1String("speech"))
        f.speech.setAuthorizationStatus(SpeechRecognizerBackend::AuthorizationStatus::restricted);

    f.appState.requestToggleChat();
    CoreFixture::runPostedEvents();

    QCOMPARE(core.isThreadPresented(), missing.isEmpty());
    // When something is missing the panel is not even created, and the permissions window is asked
    // for exactly once instead.
    QCOMPARE(f.panelFactory.panels.size(), missing.isEmpty() ? 1 : 0);
    QCOMPARE(f.permissionsWindow.shown, missing.isEmpty() ? 0 : 1);
}

void AppReactionsTest::chatToggleShowsHidesAndReshowsOnePanel()
{
    CoreFixture f;
    CorvaneApp &core = f.app();
    // The activity is read from the frontmost application and its focused window, so both have to
    // be in place before the toggle.
    giveEditorAFocusedWindow(f, QStringLiteral("Notes"));
    f.workspace.setFrontmostApplication(editor);

    f.appState.requestToggleChat();
    CoreFixture::runPostedEvents();
    QVERIFY(core.isThreadPresented());
    QCOMPARE(f.panelFactory.panels.size(), 1);
    const std::shared_ptr<PanelRecord> panel = f.panelFactory.panels.first();
    // The thread is an ordinary panel, whereas the recording toolbar is created as a HUD.
    QVERIFY(!panel->options.isHUD);
    QCOMPARE(panel->options.width, 400);
    QCOMPARE(panel->options.height, 80);
    QCOMPARE(panel->view.moduleUri, QStringLiteral("Corvane.Thread"));
    QCOMPARE(panel->view.componentName, QStringLiteral("ThreadView"));
    QCOMPARE(panel->view.initialProperties.value(QStringLiteral("core")).value<QObject *>(), &core);
    QCOMPARE(panel->view.initialProperties.value(QStringLiteral("screenshotCapturer")).value<QObject *>(),
             &core.screenshotCapturer());
    // The toggle refreshed the activity, which reached currentActivity through its own reaction.
    QCOMPARE(core.currentActivity(), std::optional<Activity>(UnknownActivity{editor.applicationIdentifier, QStringLiteral("Notes")}));

    f.appState.requestToggleChat();
    CoreFixture::runPostedEvents();
    QVERIFY(!core.isThreadPresented());

    f.appState.requestToggleChat();
    CoreFixture::runPostedEvents();
    QVERIFY(core.isThreadPresented());
    // Still one panel after three toggles: hiding orders it out and showing it again brings the
    // same one back, which is why the calls read front, out, front.
    QCOMPARE(f.panelFactory.panels.size(), 1);
    QCOMPARE(panel->calls, (QStringList{QStringLiteral("front"), QStringLiteral("out"), QStringLiteral("front")}));
}

// Every change is a request: one past the 32-bit range is acted on like the first.
void AppReactionsTest::countersGoOnPastThirtyTwoBits()
{
    CoreFixture f;
    CorvaneApp &core = f.app();
    // The counter jumps from 0 to 2147483647 in one step, and this counts as one request, because
    // the reaction follows the change and not the difference.
    f.appState.setToggleChatCount(std::numeric_limits<qint32>::max());
    CoreFixture::runPostedEvents();
    QVERIFY(core.isThreadPresented());

    f.appState.requestToggleChat();
    CoreFixture::runPostedEvents();
    // One more gives 2147483648, which a signed 32-bit value cannot hold. The second request hides
    // the panel that the first one showed.
    QCOMPARE(f.appState.toggleChatCount(), qint64(1) << 31);
    QCOMPARE(f.appState.property("toggleChatCount").toLongLong(), qint64(1) << 31);
    QVERIFY(!core.isThreadPresented());

    // No core listens to these counters, so only the arithmetic and the property's type are
    // checked.
    AppState counters;
    counters.setToggleRecordingCount(std::numeric_limits<qint32>::max());
    counters.requestToggleRecording();
    QCOMPARE(counters.property("toggleRecordingCount").toLongLong(), qint64(1) << 31);
}

void AppReactionsTest::closingTheThreadPanelResetsItsFlag()
{
    CoreFixture f;
    CorvaneApp &core = f.app();
    f.appState.requestToggleChat();
    CoreFixture::runPostedEvents();
    // Acts as the user closing the panel from outside the toggle. If the flag stayed set, the next
    // toggle would try to hide a panel that is already gone from view.
    f.panelFactory.panels.first()->didClose();
    QVERIFY(!core.isThreadPresented());

    f.appState.requestToggleChat();
    CoreFixture::runPostedEvents();
    QVERIFY(core.isThreadPresented());
    // The closed panel is kept and shown again, so no second one is created.
    QCOMPARE(f.panelFactory.panels.size(), 1);
}

void AppReactionsTest::toggleChatVisibility()
{
    CoreFixture f;
    CorvaneApp &core = f.app();
    // No thread has been shown yet, so there is no panel to change. The case is reported for
    // diagnosis but raises no alert, and the flag keeps its value.
    core.toggleChatVisibility();
    CoreFixture::runPostedEvents();
    QCOMPARE(f.capture.reports(), QStringList{QStringLiteral("toggleChatVisibility() threadView was unexpectedly nil")});
    QVERIFY(f.capture.alertPresenter.presentedAlerts().isEmpty());
    QVERIFY(!core.isThreadHidden());

    f.appState.requestToggleChat();
    CoreFixture::runPostedEvents();
    const std::shared_ptr<PanelRecord> panel = f.panelFactory.panels.first();
    core.toggleChatVisibility();
    // Hiding works through the alpha value alone. The panel stays ordered in, and this flag is
    // separate from the one that says whether the thread is presented.
    QCOMPARE(panel->alpha, 0.0);
    QVERIFY(core.isThreadHidden());
    core.toggleChatVisibility();
    QCOMPARE(panel->alpha, 1.0);
    QVERIFY(!core.isThreadHidden());
    // Confirms that neither call removed the panel from the screen by ordering it out.
    QVERIFY(!panel->calls.contains(QStringLiteral("out")));
}

void AppReactionsTest::activityChangesReachTheCoreOnce()
{
    CoreFixture f;
    CorvaneApp &core = f.app();
    const auto window = giveEditorAFocusedWindow(f, QStringLiteral("Draft"));
    // The notification is handed to the recorder directly, so the test does not depend on the
    // workspace fake to send it.
    f.activityRecorder.didActivateOrDeactivateApplication({WorkspaceNotification::Name::didActivateApplication, editor});
    CoreFixture::runPostedEvents();
    QCOMPARE(core.currentActivity(), std::optional<Activity>(UnknownActivity{editor.applicationIdentifier, QStringLiteral("Draft")}));

    // An activation replaces the queue in two changes; the reaction sees the settled queue once.
    window->titleText = QStringLiteral("Final");
    // Created after the first activation has settled, so it counts the changes of the second one
    // only.
    QSignalSpy changes(&core, &CorvaneApp::currentActivityChanged);
    f.activityRecorder.didActivateOrDeactivateApplication({WorkspaceNotification::Name::didActivateApplication, editor});
    CoreFixture::runPostedEvents();
    QCOMPARE(changes.size(), 1);
    QCOMPARE(core.currentActivity(), std::optional<Activity>(UnknownActivity{editor.applicationIdentifier, QStringLiteral("Final")}));
}

void AppReactionsTest::recordingToggleAsksForPermissions_data()
{
    QTest::addColumn<bool>("speechGranted");
    QTest::newRow("all granted: the picker") << true;
    QTest::newRow("speech missing: the permissions window") << false;
}

void AppReactionsTest::recordingToggleAsksForPermissions()
{
    QFETCH(bool, speechGranted);
    CoreFixture f;
    // Called only to create the core. It has to exist before the counter changes, because values
    // present at its creation make no reaction run.
    f.app();
    if (!speechGranted)
        f.speech.setAuthorizationStatus(SpeechRecognizerBackend::AuthorizationStatus::notDetermined);

    f.appState.requestToggleRecording();
    CoreFixture::runPostedEvents();

    // The picker and the permissions window exclude each other: each row expects exactly one of
    // them.
    QCOMPARE(f.capture.picker.isActive(), speechGranted);
    QCOMPARE(f.capture.picker.presentations().size(), speechGranted ? 1 : 0);
    QCOMPARE(f.permissionsWindow.shown, speechGranted ? 0 : 1);
}

void AppReactionsTest::menuRecordItemHidesTheThreadFirst()
{
    CoreFixture f;
    CorvaneApp &core = f.app();
    f.appState.requestToggleChat();
    CoreFixture::runPostedEvents();
    QVERIFY(core.isThreadPresented());
    // Starts as true so that the test also fails if the signal below never comes.
    bool threadPresentedWhenPickerShown = true;
    connect(&core, &CorvaneApp::isThreadPresentedChanged, &core, [&] {
        // Evaluated at the moment the flag changes. It becomes false only if the thread is already
        // hidden and the picker is not yet open, which is exactly the order the test demands.
        threadPresentedWhenPickerShown = core.isThreadPresented() || f.capture.picker.isActive();
    });

    // What the menu's record item does: chat first, then the recording.
    f.appState.requestToggleChat();
    f.appState.requestToggleRecording();
    CoreFixture::runPostedEvents();

    QVERIFY(!core.isThreadPresented());
    QVERIFY(!threadPresentedWhenPickerShown);
    QVERIFY(f.capture.picker.isActive());
}

void AppReactionsTest::stopFromToolbarUploadsTheRecording()
{
    CoreFixture f;
    CorvaneApp &core = f.app();
    startRecording(f);
    QVERIFY(core.isRecordingToolbarPresented());
    // The chat was never opened in this test, so the toolbar is the first and only panel.
    QCOMPARE(f.panelFactory.panels.size(), 1);
    const std::shared_ptr<PanelRecord> toolbar = f.panelFactory.panels.first();
    QVERIFY(toolbar->options.isHUD);
    QCOMPARE(toolbar->options.width, 170);
    QCOMPARE(toolbar->options.height, 50);
    QCOMPARE(toolbar->view.moduleUri, QStringLiteral("Corvane.Shell"));
    QCOMPARE(toolbar->view.componentName, QStringLiteral("RecordingToolbarView"));
    QCOMPARE(toolbar->view.initialProperties.value(QStringLiteral("core")).value<QObject *>(), &core);
    QCOMPARE(core.recordingStateName(), QStringLiteral("recording"));
    QVERIFY(core.recordingStartedAt().isValid());

    QStringList states;
    // Stores the name at each signal, because intermediate states may have passed by the time the
    // test looks again.
    connect(&core, &CorvaneApp::recordingStateChanged, &core, [&] { states.append(core.recordingStateName()); });
    core.stopRecording();
    QVERIFY(waitForSignalUntil(&core, &CorvaneApp::recordingStateChanged, [&] { return !states.isEmpty(); }));
    // The recording is still being completed in this state, and the toolbar has to stay until that
    // is done.
    QCOMPARE(states.first(), QStringLiteral("markingCaptureComplete"));
    QVERIFY(core.isRecordingToolbarPresented());

    QVERIFY(waitForSignalUntil(&core, &CorvaneApp::recordingStateChanged,
                               [&] { return core.recordingStateName() == QLatin1String("uploading"); }));
    QVERIFY(!core.isRecordingToolbarPresented());
    // The toolbar panel is destroyed on closing, unlike the thread panel, which is kept for the
    // next toggle.
    QVERIFY(toolbar->destroyed);
    QCOMPARE(toolbar->calls, (QStringList{QStringLiteral("front"), QStringLiteral("out")}));
    // The toolbar closes and the state returns to notRecording before the upload's first state.
    states.removeDuplicates();
    QCOMPARE(states, (QStringList{QStringLiteral("markingCaptureComplete"), QStringLiteral("notRecording"),
                                  QStringLiteral("creatingCapture"), QStringLiteral("uploading")}));

    const CompletedRecordingInfo recording = *core.screenRecorder().completedRecording();
    // One stop leads to one capture on the backend, one opened page and one upload, and the upload
    // reads the very file the recorder published.
    QCOMPARE(f.backend.requests("POST", QStringLiteral("/api/captures")).size(), 1);
    QCOMPARE(f.urlOpener.openedUrls().size(), 1);
    QCOMPARE(f.directUploader.startedUploads().size(), 1);
    QCOMPARE(f.directUploader.startedUploads().first().filePath, recording.recordingURL.toLocalFile());
}

void AppReactionsTest::recordingReachesTheBackendThroughTheRealUploader()
{
    CoreFixture f;
    QNetworkAccessManager network;
    ChunkedDirectUploader uploader(network);
    // Replaces the fixture's fake uploader before the core is created, so the bytes really travel
    // to the loopback backend.
    const PlatformService<DirectUploader>::Installation uploaderInstallation(&uploader);
    CorvaneApp &core = f.app();
    // The media fakes write no file: the recording appears where the recorder says, as it finishes.
    const QByteArray recorded(300 * 1024, 'v');
    connect(&core.screenRecorder(), &ScreenRecorder::completedRecordingChanged, &core, [&] {
        // A change that clears the recording has no URL to write to and is skipped.
        if (!core.screenRecorder().completedRecording())
            return;
        QFile file(core.screenRecorder().completedRecording()->recordingURL.toLocalFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(recorded);
    });
    startRecording(f);

    core.stopRecording();
    QVERIFY(waitForSignalUntil(&core, &CorvaneApp::recordingStateChanged,
                               [&] { return core.uploadProgress().toDouble() == 1.0; }));

    QCOMPARE(f.urlOpener.openedUrls(), QList<QUrl>{QUrl(f.backend.baseAddress() + QStringLiteral("/captures/capture-1"))});
    QCOMPARE(f.routes.receivedUploadBytes(QStringLiteral("capture-1")), qint64(recorded.size()));
    // Complete progress does not by itself end the uploading state.
    QCOMPARE(core.recordingStateName(), QStringLiteral("uploading"));
}

void AppReactionsTest::trashFromToolbarKeepsTheFileAndUploadsNothing()
{
    CoreFixture f;
    CorvaneApp &core = f.app();
    startRecording(f);

    // Sets the flag at once and lets the recorder finish in the background. The flag then decides
    // what happens to the finished recording.
    core.trashRecording();
    QVERIFY(core.shouldTrashRecording());
    QVERIFY(waitForSignalUntil(&core, &CorvaneApp::isRecordingToolbarPresentedChanged,
                               [&] { return !core.isRecordingToolbarPresented(); }));
    CoreFixture::runPostedEvents();

    QCOMPARE(core.recordingStateName(), QStringLiteral("notRecording"));
    // The flag is cleared again, so the next recording is not discarded by mistake.
    QVERIFY(!core.shouldTrashRecording());
    // Neither the capture on the backend nor the upload was started, so discarding takes effect
    // before the first request.
    QVERIFY(f.backend.requests("POST", QStringLiteral("/api/captures")).isEmpty());
    QVERIFY(f.directUploader.startedUploads().isEmpty());
}

void AppReactionsTest::recordShortcutWhileRecordingClosesTheToolbarAtOnce()
{
    CoreFixture f;
    CorvaneApp &core = f.app();
    startRecording(f);

    f.appState.requestToggleRecording();
    // The spy may follow the request because the reaction runs only when the event loop does,
    // inside the wait below.
    QSignalSpy closed(&core, &CorvaneApp::isRecordingToolbarPresentedChanged);
    QVERIFY(closed.wait());
    // No finished recording exists yet when the toolbar closes. This is the difference from Stop
    // on the toolbar, which keeps it open until the recording is complete.
    QVERIFY(!core.screenRecorder().completedRecording());

    // Closing early does not discard anything: the recording is still completed and uploaded.
    QVERIFY(waitForSignalUntil(&core, &CorvaneApp::recordingStateChanged,
                               [&] { return core.recordingStateName() == QLatin1String("uploading"); }));
    QCOMPARE(f.directUploader.startedUploads().size(), 1);
}

QString AppReactionsTest::recordUntilUploading(CoreFixture &f)
{
    CorvaneApp &core = f.app();
    startRecording(f);
    core.stopRecording();
    if (!waitForSignalUntil(&core, &CorvaneApp::recordingStateChanged,
                            [&] { return core.recordingStateName() == QLatin1String("uploading"); }))
        return QString();
    const QString recording = core.screenRecorder().completedRecording()->recordingURL.toLocalFile();
    QFile file(recording);
    // Three bytes are enough, since the tests only need a file that can be saved elsewhere. The
    // file is flushed and closed when the function returns, before the caller makes the upload
    // fail.
    if (!file.open(QIODevice::WriteOnly) || file.write("mp4") != 3)
        return QString();
    return recording;
}

void AppReactionsTest::uploadThatGivesUpOffersTheRecording()
{
    CoreFixture f;
    CorvaneApp &core = f.app();
    const QString recording = recordUntilUploading(f);
    QVERIFY(!recording.isEmpty());
    const QString saved = f.temporary.filePath(QStringLiteral("kept.mp4"));
    // The answer is given in advance, because the save panel is shown and answered while the
    // reaction runs.
    f.savePanel.setAnswer(QUrl::fromLocalFile(saved));

    // Calling the handler with a text reports a final failure of the upload. The same text has to
    // appear in the message of the save panel.
    f.directUploader.startedUploads().first().completionHandler(QStringLiteral("The chunk at byte 0 failed 4 times"));
    CoreFixture::runPostedEvents();

    QCOMPARE(core.recordingStateName(), QStringLiteral("notRecording"));
    QCOMPARE(f.savePanel.shown().size(), 1);
    QCOMPARE(f.savePanel.shown().first().message,
             QStringLiteral("An error occurred while uploading: The chunk at byte 0 failed 4 times\n\n"
                            "Choose a location to save your recording"));
    QVERIFY(f.savePanel.shown().first().suggestedName.endsWith(QStringLiteral(".mp4")));
    // Both files exist afterwards, so the recording was copied to the chosen place and not moved.
    QVERIFY(QFile::exists(saved));
    QVERIFY(QFile::exists(recording));
}

void AppReactionsTest::earlierUploadLeavesARunningRecordingsToolbar()
{
    CoreFixture f;
    CorvaneApp &core = f.app();
    QVERIFY(!recordUntilUploading(f).isEmpty());
    // Taken as a copy, because the list grows when the second recording is uploaded while these
    // handlers are still used for the first.
    const FakeDirectUploader::StartedUpload earlier = f.directUploader.startedUploads().first();
    startRecording(f);
    QCOMPARE(core.recordingStateName(), QStringLiteral("recording"));

    // The earlier upload's progress and its failure keep the new recording's toolbar, its time and
    // buttons; the failure still offers to save the earlier recording.
    earlier.progressHandler(DirectUploadStatus{UploadProgress{5, 10}});
    CoreFixture::runPostedEvents();
    QCOMPARE(core.recordingStateName(), QStringLiteral("recording"));
    f.savePanel.setAnswer(QUrl::fromLocalFile(f.temporary.filePath(QStringLiteral("kept.mp4"))));
    earlier.completionHandler(QStringLiteral("The chunk at byte 0 failed 4 times"));
    CoreFixture::runPostedEvents();
    QCOMPARE(core.recordingStateName(), QStringLiteral("recording"));
    // A valid start time shows that the state of the running recording was left intact, not merely
    // its name.
    QVERIFY(core.recordingStartedAt().isValid());
    QCOMPARE(f.savePanel.shown().size(), 1);

    // The toolbar's Stop still ends the new recording, whose upload then shows as before.
    core.stopRecording();
    // The first upload is still in the list, so a size of 2 means that the second recording has
    // started its own.
    QVERIFY(waitForSignalUntil(&core, &CorvaneApp::recordingStateChanged,
                               [&] { return f.directUploader.startedUploads().size() == 2; }));
}

void AppReactionsTest::failedStopLeavesTheToolbarToTheToggle()
{
    CoreFixture f;
    CorvaneApp &core = f.app();
    QSignalSpy toolbar(&core, &CorvaneApp::isRecordingToolbarPresentedChanged);
    f.appState.requestToggleRecording();
    CoreFixture::runPostedEvents();
    f.capture.picker.chooseContent(ContentFilter::desktopIndependentWindow(testWindow(42)));
    QVERIFY(toolbar.wait());

    // No frame arrived: the recorder cannot finish a file and publishes none.
    awaitTask(core.screenRecorder().stop());
    CoreFixture::runPostedEvents();
    QCOMPARE(core.screenRecorder().state(), ScreenRecorderState::notRecording());
    QVERIFY(!core.screenRecorder().completedRecording());
    QVERIFY(f.capture.reported(QStringLiteral("stop() expected streamOutput to have firstSampleDate")));
    QVERIFY(core.isRecordingToolbarPresented());
    QVERIFY(f.backend.requests("POST", QStringLiteral("/api/captures")).isEmpty());

    // While the toolbar is shown, a toggle means stop and not start. It therefore closes the
    // toolbar although the recorder has already stopped.
    f.appState.requestToggleRecording();
    CoreFixture::runPostedEvents();
    QVERIFY(!core.isRecordingToolbarPresented());
    QVERIFY(f.panelFactory.panels.first()->destroyed);
}

void AppReactionsTest::finishedScreenshotJoinsTheChat()
{
    CoreFixture f;
    CorvaneApp &core = f.app();
    // Two toggles create the panel and hide it again, so the screenshot arrives while a panel
    // exists but is not presented.
    f.appState.requestToggleChat();
    CoreFixture::runPostedEvents();
    f.appState.requestToggleChat();
    CoreFixture::runPostedEvents();
    QVERIFY(!core.isThreadPresented());
    const std::shared_ptr<PanelRecord> panel = f.panelFactory.panels.first();
    // Forgets the calls made so far, so that the list below contains only what the screenshot
    // caused.
    panel->calls.clear();
    // An earlier entry shows that the new screenshot is added behind it and does not replace the
    // list.
    core.setScreenshotUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/earlier.png"))});
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::green);
    f.capture.screenshots.setImage(image);

    QSignalSpy urls(&core, &CorvaneApp::screenshotUrlsChanged);
    awaitTask(core.screenshotCapturer().startCapture(ScreenRecordingTarget::window(testWindow(7))));
    QVERIFY(urls.wait());

    const QUrl taken = core.screenshotCapturer().completedRecording()->recordingURL;
    QCOMPARE(core.screenshotUrls(), (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/earlier.png")), taken}));
    QCOMPARE(panel->calls, QStringList{QStringLiteral("front")});
    QVERIFY(!core.isThreadPresented());
    // The panel is in front but the flag says hidden: the next toggle shows it and sets the flag.
    f.appState.requestToggleChat();
    CoreFixture::runPostedEvents();
    QVERIFY(core.isThreadPresented());
}

void AppReactionsTest::meetingWindowBecomesTheTarget_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("picker");
    QTest::newRow("zoom") << QStringLiteral("Zoom Meeting") << false;
    QTest::newRow("google") << QStringLiteral("Meet - abc-defg-hij") << false;
    // A huddle leads to the picker, while a Zoom or Meet window is recorded directly.
    QTest::newRow("slack huddle") << QStringLiteral("Huddle: design - Slack \U0001F3A4") << true;
}

void AppReactionsTest::meetingWindowBecomesTheTarget()
{
    QFETCH(QString, title);
    QFETCH(bool, picker);
    CoreFixture f;
    CorvaneApp &core = f.app();
    const ShareableWindow meeting = testWindow(5, title);
    f.capture.content.setWindow(meeting);

    // Polls once on demand, so the test does not wait for the recorder's own schedule.
    awaitTask(f.activityRecorder.pollMeetingWindows());
    CoreFixture::runPostedEvents();
    const ScreenRecordingTarget expected =
        picker ? ScreenRecordingTarget::showPickerAndDisallowWindow(meeting) : ScreenRecordingTarget::window(meeting);
    QCOMPARE(core.currentMeetingTarget(), std::optional<ScreenRecordingTarget>(expected));
    // A newly found meeting opens the menu without any request from the user.
    QVERIFY(core.isMenuPresented());

    // The meeting prompt's Capture hands the target to the recorder.
    core.startCapture(core.property("currentMeetingTarget"));
    CoreFixture::runPostedEvents();
    QCOMPARE(f.capture.picker.isActive(), picker);

    // The number matches the window made above, so the next poll finds no meeting at all.
    f.capture.content.removeWindow(5);
    awaitTask(f.activityRecorder.pollMeetingWindows());
    CoreFixture::runPostedEvents();
    QVERIFY(!core.currentMeetingTarget());
    // Losing the meeting clears the target but does not close the menu.
    QVERIFY(core.isMenuPresented());
}

void AppReactionsTest::meetingTargetFollowsTheLastChange()
{
    CoreFixture f;
    CorvaneApp &core = f.app();
    const ShareableWindow zoom = testWindow(1, QStringLiteral("Zoom Meeting"));
    const ShareableWindow meet = testWindow(2, QStringLiteral("Meet - abc-defg-hij"));
    f.capture.content.setWindow(zoom);
    awaitTask(f.activityRecorder.pollMeetingWindows());
    // The Zoom window stays open, so this poll finds both. Only Meet has changed since the last
    // one, and it becomes the target.
    f.capture.content.setWindow(meet);
    awaitTask(f.activityRecorder.pollMeetingWindows());
    CoreFixture::runPostedEvents();
    QCOMPARE(core.currentMeetingTarget(), std::optional<ScreenRecordingTarget>(ScreenRecordingTarget::window(meet)));

    // Now the last change is that Zoom disappeared, and the target is cleared with it. The
    // recorder still knows the Meet window, but a window that did not change does not become the
    // target again.
    f.capture.content.removeWindow(1);
    awaitTask(f.activityRecorder.pollMeetingWindows());
    CoreFixture::runPostedEvents();
    QVERIFY(!core.currentMeetingTarget());
    QVERIFY(f.activityRecorder.googleMeetWindow());
}

QTEST_MAIN(AppReactionsTest)
#include "tst_appreactions.moc"
