/*
 * Loads the thread view in a real window and checks it through clicks, keys, its accessibility
 * tree and rendered pixels, with a fake core behind it. Each test that shows the view makes a
 * harness and a core, creates the view through createThread(), and then either acts on the window
 * and reads the core, or changes the core and looks at the items. Items are found by object name,
 * and whatever appears over later frames is waited for. The platform fakes and a temporary home
 * folder are set up once in initTestCase() and shared by all tests. Screenshots run small shell
 * scripts in place of the real tool.
 */
#include "FakeCore.h"
#include "QuickItemHelpers.h"
#include "SignalWait.h"
#include "ViewHarness.h"

#include "base/PlatformService.h"
#include "platform/audio/fake/FakeCaptureDeviceAuthorization.h"
#include "platform/desktop/fake/FakeClipboard.h"
#include "platform/desktop/fake/FakeNotifications.h"
#include "platform/workspace/fake/FakeApplicationIcons.h"
#include "platform/mediafiles/fake/FakeMediaFactory.h"
#include "platform/reporting/fake/FakeAlertPresenter.h"
#include "platform/speech/fake/FakeSpeechRecognizerBackend.h"
#include "capture/SpeechRecognizer.h"
#include "ui/thread/InputBarController.h"

#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickTextDocument>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>

// The module is linked in statically. Without this reference the linker may drop the plugin, and
// the engine would then not find the module's types.
Q_IMPORT_QML_PLUGIN(Corvane_ThreadPlugin)

namespace {

// Gives the centre in scene coordinates, which are those of the item's own window. The result is
// therefore valid only for mouse events sent to that window; a popover has a scene of its own.
QPointF centerOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

// Sends one key press and release per character to whatever has the focus, so the caller has to
// focus a field first. Characters outside Latin-1 would be lost in the conversion.
void type(QQuickWindow *window, const QString &text)
{
    for (const QChar character : text)
        QTest::keyClick(window, character.toLatin1());
}

void click(QQuickWindow *window, QQuickItem *item, Qt::KeyboardModifiers modifiers = {})
{
    QTest::mouseClick(window, Qt::LeftButton, modifiers, centerOf(item).toPoint());
}

// A screenshot tool that records its arguments and then does what the test asks: write the
// file, exit without one, or fail.
QString writeFakeTool(const QTemporaryDir &directory, const QString &behaviour)
{
    const QString path = directory.filePath(QStringLiteral("tool-%1.sh").arg(behaviour));
    QFile script(path);
    script.open(QIODevice::WriteOnly);
    QByteArray body = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + directory.filePath("arguments").toUtf8() + "\"\n";
    // In the "writes" script, the empty loop over the arguments leaves the last one in the
    // variable, and that is the path of the file to create. The text written there is no valid
    // image; the bar only needs the file to exist.
    for (const auto &[name, action] : std::initializer_list<std::pair<const char *, const char *>>{
             {"writes", "for last; do :; done\nprintf 'png' > \"$last\"\nexit 0\n"},
             {"cancels", "exit 0\n"},
             {"fails", "exit 1\n"}}) {
        if (behaviour == QLatin1String(name))
            body += action;
    }
    script.write(body);
    // The execute permission lets the script be started directly. The file is closed when the
    // function returns, which has to happen before the start, since Linux refuses to execute a
    // file that is still open for writing.
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// The echo action of the "demo" integration, without arguments.
ActionIntent echoIntent()
{
    ActionIntent intent;
    intent.actionKey = QStringLiteral("echo");
    intent.integrationKey = QStringLiteral("demo");
    return intent;
}

// The controls in the window's accessibility tree that a screen reader would read without a name.
void collectUnnamedControls(QAccessibleInterface *element, QStringList &unnamed)
{
    if (!element || element->state().invisible)
        return;
    static const QList<QAccessible::Role> controls = {QAccessible::Button, QAccessible::ComboBox, QAccessible::EditableText,
                                                      QAccessible::Link, QAccessible::CheckBox};
    if (controls.contains(element->role()) && element->text(QAccessible::Name).trimmed().isEmpty())
        unnamed.append(element->object() ? element->object()->objectName() : QStringLiteral("?"));
    for (int index = 0; index < element->childCount(); ++index)
        collectUnnamedControls(element->child(index), unnamed);
}

// The card of the message in the list, when the list has made one.
QQuickItem *cardOf(QQuickItem *view, const QUuid &messageId)
{
    for (QQuickItem *card : findItems(view, "messageView")) {
        if (card->property("message").toMap().value("id").toString() == messageId.toString(QUuid::WithoutBraces))
            return card;
    }
    return nullptr;
}

// An assistant's reply that proposes one action.
Message replyProposing(const ActionIntent &intent)
{
    Message reply;
    reply.id = QUuid::createUuid();
    reply.role = MessageRole::Assistant;
    reply.actionIntents = QList<ActionIntent>{intent};
    return reply;
}

} // namespace

class ThreadViewTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void emptyThreadShowsOnlyTheInputBar();
    void returnSubmitsAndShiftReturnBreaksTheLine();
    void dictationStopsBeforeSubmitting();
    void submittingDisablesTheBar();
    void suggestToolsAndClearFollowTheThread();
    void screenshotToolResults_data();
    void screenshotToolResults();
    void windowCaptureTypeComesFromThePopover();
    void screenshotWithoutADocumentsFolderSaysWhy();
    void repliesRenderAsMarkdown();
    void longTableRendersInJoinedSlices();
    void deepListRendersInSlicesInPlace();
    void longCodeLinesScrollWhileTextWraps();
    void quotesHaveABarPerLevel();
    void blocksFarOffScreenLeaveTheScene();
    void streamingReplyShowsTheSpinner();
    void streamingReplyFollowsItsText();
    void finishedReplyLeavesTheListAtItsEnd();
    void rawTextChoiceStaysWithTheMessage();
    void contextMenuItemsCarryTheirSymbols();
    void actionCardRunsWithItsArguments();
    void ctrlReturnRunsTheFocusedOrTheNewestCard();
    void thumbnailsPreviewAndRemove();
    void screenReadersFindThumbnailsAndActionResults();
    void buttonRowFitsThePanel_data();
    void buttonRowFitsThePanel();
    void everyControlHasAName();
    void returnOutsideTheFieldPressesSubmit();
    void screenshotGroupHasRoundedCorners();
    void suggestionsHeaderShowsTheApplication_data();
    void suggestionsHeaderShowsTheApplication();

private:
    // Passes the core as a plain QObject pointer, the type QML can take, and leaves the capturer
    // null. When creation fails the result is null, and harness.errors() has the reason, which is
    // why the tests check the result before using it.
    QQuickItem *createThread(ViewHarness &harness, FakeCore &core)
    {
        return harness.create(QStringLiteral("ThreadView"), {{QStringLiteral("core"), QVariant::fromValue<QObject *>(&core)},
                                                             {QStringLiteral("screenshotCapturer"), QVariant::fromValue<QObject *>(nullptr)}});
    }

    // The fakes are declared before their installations and so are destroyed after them. The
    // installations are optional because they begin in initTestCase() and not when the test object
    // is constructed.
    FakeClipboard m_clipboard;
    FakeNotifications m_notifications;
    std::optional<PlatformService<Clipboard>::Installation> m_clipboardInstallation;
    std::optional<PlatformService<Notifications>::Installation> m_notificationsInstallation;
    FakeSpeechRecognizerBackend m_speechBackend;
    FakeMediaFactory m_mediaFactory;
    FakeCaptureDeviceAuthorization m_microphoneAuthorization;
    std::optional<PlatformService<SpeechRecognizerBackend>::Installation> m_speechInstallation;
    std::optional<PlatformService<MediaFactory>::Installation> m_mediaInstallation;
    std::optional<PlatformService<CaptureDeviceAuthorization>::Installation> m_microphoneInstallation;
    // Serves as the home folder for the whole run and also holds the fake tools and the file with
    // their arguments. The tests share it, so they use different file names or overwrite what is
    // there.
    QTemporaryDir m_documents;
};

// QTest runs this before the other tests. The home folder has to be redirected before any view
// looks up the Documents folder, or screenshots would land in the real one.
void ThreadViewTest::initTestCase()
{
    QVERIFY(m_documents.isValid());
    qputenv("HOME", m_documents.path().toUtf8()); // screenshots go to this Documents folder
    m_clipboardInstallation.emplace(&m_clipboard);
    m_notificationsInstallation.emplace(&m_notifications);
    m_speechInstallation.emplace(&m_speechBackend);
    m_mediaInstallation.emplace(&m_mediaFactory);
    m_microphoneInstallation.emplace(&m_microphoneAuthorization);
}

void ThreadViewTest::emptyThreadShowsOnlyTheInputBar()
{
    ViewHarness harness(QStringLiteral("Corvane.Thread"), QSize(600, 700));
    FakeCore core;
    QQuickItem *view = createThread(harness, core);
    QVERIFY2(view, qPrintable(harness.errors()));

    QVERIFY(!findItem(view, "messageList")->isVisible());
    QVERIFY(!findItem(view, "clearButton")->isVisible());
    QVERIFY(!findItem(view, "suggestToolsButton")->isEnabled());
    QVERIFY(!findItem(view, "submitButton")->isEnabled());
    QQuickItem *close = findItem(view, "closeButton");
    // The distance from the button's right edge to the view's. It is 22, with 15 above, while the
    // thread is empty, and 8 on both sides once messages are shown, so the button moves into the
    // corner when the list appears.
    QCOMPARE(view->width() - (close->x() + close->width()), 22.0);
    QCOMPARE(close->y(), 15.0);
    QVERIFY(view->width() >= 440);

    // The view already exists, so these checks show that it follows the change of the core and
    // doesn't just start in the right state.
    core.setMessages({textMessage(MessageRole::User, "Hi")});
    // Clearing and suggesting tools make sense only with a thread, so both become available
    // together with the list.
    QVERIFY(findItem(view, "messageList")->isVisible());
    QVERIFY(findItem(view, "clearButton")->isVisible());
    QVERIFY(findItem(view, "suggestToolsButton")->isEnabled());
    QCOMPARE(view->width() - (close->x() + close->width()), 8.0);
    QCOMPARE(close->y(), 8.0);
}

void ThreadViewTest::returnSubmitsAndShiftReturnBreaksTheLine()
{
    ViewHarness harness(QStringLiteral("Corvane.Thread"), QSize(600, 700));
    FakeCore core;
    QQuickItem *view = createThread(harness, core);
    QVERIFY2(view, qPrintable(harness.errors()));
    QQuickItem *field = findItem(view, "inputTextField");
    // The bar takes the focus when the thread appears.
    QVERIFY(waitForSignalUntil(field, &QQuickItem::activeFocusChanged, [field] { return field->hasActiveFocus(); }));

    type(harness.window(), "Hi");
    QCOMPARE(core.inputValue(), QStringLiteral("Hi"));
    QVERIFY(findItem(view, "submitButton")->isEnabled());

    // With Shift the key edits the text and submits nothing. The core receives the line break at
    // once, because the field writes each edit through to it.
    QTest::keyClick(harness.window(), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(core.inputValue(), QStringLiteral("Hi\n"));
    QVERIFY(core.submissions.isEmpty());

    QTest::keyClick(harness.window(), Qt::Key_Return);
    QCOMPARE(core.submissions, QList<bool>{false});

    // Shift turns a click on the button into a line break too. The fake core does not empty the
    // input on submitting, so "Hi" with one line break is still there and gets a second, while the
    // number of submissions stays at 1.
    click(harness.window(), findItem(view, "submitButton"), Qt::ShiftModifier);
    QCOMPARE(core.inputValue(), QStringLiteral("Hi\n\n"));
    QCOMPARE(core.submissions.size(), 1);
}

void ThreadViewTest::dictationStopsBeforeSubmitting()
{
    // Declared first so that it outlives the view and the hook, which refers to it. On leaving,
    // the view goes first, then the hook is removed, and last the loop is destroyed.
    QEventLoop lateTranscriptHandled;
    // Unhooked once the view, and with it the recognizer's executor that calls the hook, is gone.
    const auto unhook = qScopeGuard([this] { m_mediaFactory.prepareAudioInput = nullptr; });
    ViewHarness harness(QStringLiteral("Corvane.Thread"), QSize(600, 700));
    FakeCore core;
    QQuickItem *view = createThread(harness, core);
    QVERIFY2(view, qPrintable(harness.errors()));
    auto *bar = findItem(view, "threadInputView")->property("bar").value<InputBarController *>();
    QVERIFY(bar);

    QTest::keyClick(harness.window(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(bar->isTranscribing());
    bar->speechRecognizer().publishTranscript(QStringLiteral("spoken words"));
    // The transcript is delivered through the event loop, so a spy made after publishing still
    // catches it. Nothing can arrive before the wait below.
    QSignalSpy input(&core, &FakeCore::inputValueChanged);
    QVERIFY(input.wait());
    QCOMPARE(core.inputValue(), QStringLiteral("spoken words"));

    QTest::keyClick(harness.window(), Qt::Key_Return);
    // Return has to stop the dictation before it submits. Otherwise words recognised later would
    // be written into the input of a message that is already on its way.
    QVERIFY(!bar->isTranscribing());
    QCOMPARE(core.submissions, QList<bool>{false});

    // A transcript that arrives after speech input stopped changes nothing. Its callback comes back
    // from the recognizer's executor. A recognition started there behind the bar's back (the bar
    // stays off), queued once the transcript's first hop on this thread has run, makes its microphone
    // after the transcript passed the executor; the microphone's hook posts back behind the callback.
    m_mediaFactory.prepareAudioInput = [&lateTranscriptHandled](FakeAudioInput &) {
        // The queued call puts the quit into this thread's event queue behind the transcript's
        // callback, which was posted earlier. When the loop ends, the callback has therefore been
        // handled.
        QMetaObject::invokeMethod(&lateTranscriptHandled, &QEventLoop::quit, Qt::QueuedConnection);
    };
    bar->speechRecognizer().publishTranscript(QStringLiteral("late"));
    QMetaObject::invokeMethod(qApp, [bar] { bar->speechRecognizer().beginTranscription(); }, Qt::QueuedConnection);
    // A guard against waiting without end: after five seconds the loop ends with 1 where it should
    // give 0, so the comparison fails and the test does not hang.
    QTimer::singleShot(5000, &lateTranscriptHandled, [&lateTranscriptHandled] { lateTranscriptHandled.exit(1); });
    QCOMPARE(lateTranscriptHandled.exec(), 0);
    // The recognizer did take in the late transcript. This makes the next check meaningful: the
    // input is unchanged because the bar ignored the text and not because the text never came.
    QCOMPARE(bar->speechRecognizer().transcript(), QStringLiteral("late"));
    QCOMPARE(core.inputValue(), QStringLiteral("spoken words"));
}

void ThreadViewTest::submittingDisablesTheBar()
{
    ViewHarness harness(QStringLiteral("Corvane.Thread"), QSize(600, 700));
    FakeCore core;
    core.setInputValue(QStringLiteral("typed"));
    // The file does not exist and does not need to. The address alone makes the bar show a
    // thumbnail, and this one is there for its remove button.
    core.setScreenshotUrls({QUrl::fromLocalFile(m_documents.filePath("missing.png"))});
    QQuickItem *view = createThread(harness, core);
    QVERIFY2(view, qPrintable(harness.errors()));
    core.setIsSubmitting(true);

    QVERIFY(!findItem(view, "inputTextField")->isEnabled());
    QVERIFY(!findItem(view, "micButton")->isEnabled());
    QVERIFY(!findItem(view, "screenshotButton")->isEnabled());
    QVERIFY(findItem(view, "submittingIndicator")->isVisible());
    QVERIFY(!findItem(view, "submitButton")->isVisible());
    QVERIFY(!findItem(view, "suggestToolsButton")->isVisible());
    QVERIFY(!findItem(view, "removeScreenshotButton")->isVisible());
    // The shortcuts need checks of their own, because a key could still reach the bar while the
    // buttons are disabled or hidden.
    QTest::keyClick(harness.window(), Qt::Key_Return);
    QTest::keyClick(harness.window(), Qt::Key_T, Qt::ControlModifier);
    QVERIFY(core.submissions.isEmpty());
}

void ThreadViewTest::suggestToolsAndClearFollowTheThread()
{
    ViewHarness harness(QStringLiteral("Corvane.Thread"), QSize(600, 700));
    FakeCore core;
    QQuickItem *view = createThread(harness, core);
    QVERIFY2(view, qPrintable(harness.errors()));

    // With an empty thread both shortcuts must do nothing, just as their buttons are hidden or
    // disabled. A submission here would ask for tools without any conversation to suggest them
    // for.
    QTest::keyClick(harness.window(), Qt::Key_T, Qt::ControlModifier);
    QTest::keyClick(harness.window(), Qt::Key_N, Qt::ControlModifier);
    QVERIFY(core.submissions.isEmpty());

    core.setMessages({textMessage(MessageRole::User, "a"), textMessage(MessageRole::Assistant, "b")});
    core.setInputValue(QStringLiteral("draft"));
    QTest::keyClick(harness.window(), Qt::Key_N, Qt::ControlModifier);
    QVERIFY(core.messages().isEmpty());
    // The shortcut empties the thread but leaves the draft, as the button does.
    QCOMPARE(core.inputValue(), QStringLiteral("draft"));

    core.setMessages({textMessage(MessageRole::User, "a")});
    // The input has to be empty for the standard text to go in. With the draft still there, the
    // click would send "draft".
    core.setInputValue(QString());
    click(harness.window(), findItem(view, "suggestToolsButton"));
    QCOMPARE(core.inputValue(), QStringLiteral("Suggest tools"));
    QCOMPARE(core.submissions, QList<bool>{true});
}

// In three of the four rows no screenshot may be attached: the user cancelled, the tool reported
// an error, or it could not be started at all. The panel has to come back in each of them.
void ThreadViewTest::screenshotToolResults_data()
{
    QTest::addColumn<QString>("behaviour");
    QTest::addColumn<bool>("attached");
    QTest::newRow("screenshot taken") << "writes" << true;
    QTest::newRow("cancelled") << "cancels" << false;
    QTest::newRow("tool failed") << "fails" << false;
    QTest::newRow("tool missing") << "missing" << false;
}

void ThreadViewTest::screenshotToolResults()
{
    QFETCH(QString, behaviour);
    QFETCH(bool, attached);
    ViewHarness harness(QStringLiteral("Corvane.Thread"), QSize(600, 700));
    FakeCore core;
    // An earlier screenshot is attached beforehand, so the test also shows that a new one is added
    // behind it and that a failed capture leaves it alone.
    const QUrl earlier = QUrl::fromLocalFile(m_documents.filePath("earlier.png"));
    core.setScreenshotUrls({earlier});
    QQuickItem *view = createThread(harness, core);
    QVERIFY2(view, qPrintable(harness.errors()));
    auto *bar = findItem(view, "threadInputView")->property("bar").value<InputBarController *>();
    bar->setScreenshotToolPath(behaviour == u"missing" ? m_documents.filePath("no-such-tool") : writeFakeTool(m_documents, behaviour));

    QSignalSpy finished(bar, &InputBarController::captureFinished);
    click(harness.window(), findItem(view, "screenshotButton"));
    // A tool that can't be started may report this within the click, so the panel could be back
    // already. Only for tools that run is the state between hiding and showing checked.
    if (behaviour != u"missing")
        QCOMPARE(core.visibilityToggles, 1); // hidden while the user selects
    // The signal may have come before this point, and waiting for another one would then time out.
    if (finished.isEmpty())
        QVERIFY(finished.wait());
    // One toggle hides the panel and one brings it back, whatever the outcome. An odd count would
    // leave the panel hidden from the user.
    QCOMPARE(core.visibilityToggles, 2);
    QCOMPARE(core.screenshotUrls().size(), attached ? 2 : 1);
    QCOMPARE(core.screenshotUrls().first(), earlier);
    if (attached) {
        // The path comes from the bar, which places the file under the home folder that
        // initTestCase() has set. The thumbnail numbered 1 is the second one, behind the earlier
        // screenshot.
        const QUrl taken = core.screenshotUrls().last();
        QVERIFY(taken.toLocalFile().startsWith(m_documents.path()));
        QVERIFY(taken.toLocalFile().endsWith(".png"));
        QVERIFY(waitForItem(view, "attachedThumbnail1"));
    }
}

void ThreadViewTest::windowCaptureTypeComesFromThePopover()
{
    ViewHarness harness(QStringLiteral("Corvane.Thread"), QSize(600, 700));
    FakeCore core;
    QQuickItem *view = createThread(harness, core);
    QVERIFY2(view, qPrintable(harness.errors()));
    auto *bar = findItem(view, "threadInputView")->property("bar").value<InputBarController *>();
    // The cancelling tool is enough here, as it still records its arguments, and the test is about
    // how the tool is called and not about the picture.
    bar->setScreenshotToolPath(writeFakeTool(m_documents, QStringLiteral("cancels")));

    // Below the chevron, in a window of its own that reaches beyond the panel, with its arrow's tip
    // on the chevron's bottom edge.
    auto *popover = view->findChild<QQuickWindow *>("captureTypePopover");
    QVERIFY(popover);
    QQuickItem *chevron = findItem(view, "captureModeButton");
    click(harness.window(), chevron);
    QVERIFY(popover->isVisible());
    // The popover is a window with a position on the screen, so the chevron's rectangle has to be
    // in global coordinates before the two can be compared.
    const QRectF anchor(chevron->mapToGlobal(QPointF(0, 0)), chevron->size());
    QCOMPARE(popover->y(), qRound(anchor.bottom()));
    QVERIFY(popover->property("arrowOnTop").toBool());
    // The arrow's position is relative to the popover, so adding the popover's own x gives the tip
    // on the screen. It has to match the middle of the chevron even if the popover is shifted to
    // the side.
    QCOMPARE(popover->x() + popover->property("arrowX").toReal(), anchor.center().x());
    QCOMPARE(popover->width(), 200);

    // A click on the chevron again, or anywhere else in the panel, closes it.
    click(harness.window(), chevron);
    QVERIFY(!popover->isVisible());
    click(harness.window(), chevron);
    QVERIFY(popover->isVisible());
    click(harness.window(), findItem(view, "inputTextField"));
    QVERIFY(!popover->isVisible());
    click(harness.window(), chevron);
    QTest::keyClick(harness.window(), Qt::Key_Escape);
    QVERIFY(!popover->isVisible());

    click(harness.window(), chevron);
    // The row lies in the popover's own content and would not be found below the panel's view.
    // Waiting until it is shown and the window is exposed makes sure that the click reaches it.
    QQuickItem *windowRow = waitForItem(popover->contentItem(), "captureTypeWindow", isShown);
    QVERIFY(windowRow);
    QVERIFY(waitForExposed(popover));
    QTest::mouseClick(popover, Qt::LeftButton, {}, windowRow->mapToScene(QPointF(windowRow->width() / 2, windowRow->height() / 2)).toPoint());
    QCOMPARE(bar->captureType(), QStringLiteral("window"));

    // Choosing closes the popover.
    QVERIFY(!popover->isVisible());
    // The button shows the symbol of the chosen type, so the choice stays visible after the
    // popover has closed.
    QCOMPARE(findItem(view, "screenshotButton")->property("symbol").toString(), QStringLiteral("macwindow.and.cursorarrow"));
    QSignalSpy finished(bar, &InputBarController::captureFinished);
    click(harness.window(), findItem(view, "screenshotButton"));
    QVERIFY(finished.wait());
    QFile arguments(m_documents.filePath("arguments"));
    QVERIFY(arguments.open(QIODevice::ReadOnly));
    // The script writes one argument per line. For a window the options come first in this order,
    // and the last argument is the target file.
    const QList<QByteArray> lines = arguments.readAll().trimmed().split('\n');
    QCOMPARE(lines.mid(0, 3), (QList<QByteArray>{"-W", "-i", "-r"}));
    QVERIFY(lines.last().endsWith(".png"));
}

// Uses the input bar controller alone, without a view, because the error arises before the panel
// or the tool takes part.
void ThreadViewTest::screenshotWithoutADocumentsFolderSaysWhy()
{
    QTemporaryDir home;
    // A plain file with the folder's name stands in the way, so creating the folder fails in a way
    // that does not depend on permissions.
    QFile blocking(home.filePath(QStringLiteral("Documents")));
    QVERIFY(blocking.open(QIODevice::WriteOnly));
    blocking.close();
    const QByteArray previousHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    // The other tests rely on the shared home folder, so the old value has to come back even when
    // a check fails and the function returns early. The guard is declared after the temporary
    // folder and so runs before that is removed.
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", previousHome); });
    FakeAlertPresenter alerts;
    const PlatformService<AlertPresenter>::Installation alertsInstallation(&alerts);
    FakeCore core;
    InputBarController bar;
    bar.setCore(&core);
    bar.setScreenshotToolPath(writeFakeTool(m_documents, QStringLiteral("writes")));
    QSignalSpy finished(&bar, &InputBarController::captureFinished);

    // Has to come before the call: it swallows the expected critical message and makes the test
    // fail if that message does not come.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^startCapture\\(\\) cannot take a screenshot: ")));
    bar.startCapture();
    // The failure is reported before startCapture() returns, so no wait is needed. The signal
    // comes all the same, so that a listener isn't left waiting for the end of the capture.
    QCOMPARE(finished.size(), 1);
    QVERIFY(!bar.isCapturing());
    // The folder is checked before the panel is hidden, so it does not flicker when nothing can be
    // captured.
    QCOMPARE(core.visibilityToggles, 0);
    QVERIFY(core.screenshotUrls().isEmpty());
    QCoreApplication::processEvents(); // the alert is shown on a later turn
    QCOMPARE(alerts.presentedAlerts().size(), 1);
    const QString text = alerts.presentedAlerts().constFirst().informativeText;
    // Checks the text only up to the colon after the folder. The reason that follows comes from
    // the system and may differ.
    QVERIFY2(text.startsWith(QStringLiteral("startCapture() cannot take a screenshot: Could not create the folder ")
                             + home.filePath(QStringLiteral("Documents")) + QStringLiteral(": ")),
             qPrintable(text));
}

void ThreadViewTest::repliesRenderAsMarkdown()
{
    ViewHarness harness(QStringLiteral("Corvane.Thread"), QSize(600, 700));
    FakeCore core;
    core.setMessages({textMessage(MessageRole::User, "Show code"),
                      textMessage(MessageRole::Assistant, "# Title\n\n```c\nreturn 0;\n```\n\n- item")});
    QQuickItem *view = createThread(harness, core);
    QVERIFY2(view, qPrintable(harness.errors()));
    // One view per top-level block: the user's text, then the reply's heading, code and list.
    QList<QQuickItem *> blocks;
    // The predicate stores the items it found, so the list used below is the one from the frame in
    // which all four were there.
    QVERIFY(waitForFrameUntil(harness.window(), [&] { return (blocks = findItems(view, "markdownText")).size() == 4; }));
    const auto documentOf = [](QQuickItem *block) { return block->property("textDocument").value<QQuickTextDocument *>()->textDocument(); };
    QTextDocument *heading = documentOf(blocks[1]);
    // The view exists before its document is filled, so the text has to be waited for separately.
    QVERIFY(waitForSignalUntil(heading, &QTextDocument::contentsChanged, [heading] { return heading->firstBlock().text() == u"Title"; }));
    QVERIFY(documentOf(blocks[2])->toPlainText().contains("return 0;"));
    QVERIFY(blocks[2]->height() > 30);
    // Each view keeps the space its block asks for below it, which its own document leaves out.
    QCOMPARE(blocks[1]->property("bottomPadding").toReal(), heading->lastBlock().blockFormat().bottomMargin());
    QVERIFY(blocks[1]->property("bottomPadding").toReal() > 0);
    // Rendered text is not for selecting: Copy copies the message.
    QVERIFY(!blocks[1]->property("selectByMouse").toBool());
}

// A long table shows as slices, one view each: the header once, the slices meeting without space.
void ThreadViewTest::longTableRendersInJoinedSlices()
{
    ViewHarness harness(QStringLiteral("Corvane.Thread"), QSize(600, 700));
    FakeCore core;
    // A hundred rows are enough for the table to be split into more than two slices. The first
    // data row reads "item 0" and "0", the last "item 99" and "297".
    QString table = QStringLiteral("| Name | Value |\n|---|---|\n");
    for (int row = 0; row < 100; ++row)
        table += QStringLiteral("| item %1 | %2 |\n").arg(row).arg(row * 3);
    core.setMessages({textMessage(MessageRole::Assistant, table)});
    QQuickItem *view = createThread(harness, core);
    QVERIFY2(view, qPrintable(harness.errors()));
    QList<QQuickItem *> slices;
    QVERIFY(waitForFrameUntil(harness.window(), [&] { return (slices = findItems(view, "markdownText")).size() > 2; }));
    // Gives the first table of a slice's document, or null if there is none yet, since value(0) on
    // an empty list returns a null frame.
    const auto tableOf = [](QQuickItem *slice) {
        QTextDocument *document = slice->property("textDocument").value<QQuickTextDocument *>()->textDocument();
        return qobject_cast<QTextTable *>(document->rootFrame()->childFrames().value(0));
    };
    QVERIFY(tableOf(slices[0]) && tableOf(slices[1]));
    QCOMPARE(tableOf(slices[0])->cellAt(0, 0).firstCursorPosition().block().text(), QStringLiteral("Name"));
    // The header belongs to the first slice only. The second one has no header row and starts
    // directly with an item, so the slices read as one table.
    QCOMPARE(tableOf(slices[1])->format().headerRowCount(), 0);
    QVERIFY(tableOf(slices[1])->cellAt(0, 0).firstCursorPosition().block().text().startsWith(QStringLiteral("item")));
    // Without a margin below it the first slice touches the next. Equal column widths are needed
    // as well, since each document would otherwise size its columns by its own rows and the edges
    // would not line up.
    QCOMPARE(tableOf(slices[0])->format().bottomMargin(), 0);
    QCOMPARE(tableOf(slices[0])->format().columnWidthConstraints(), tableOf(slices[1])->format().columnWidthConstraints());
}

// A deep list shows as slices whose items keep their place in the list: bullets at the capped
// indent, not indented code.
void ThreadViewTest::deepListRendersInSlicesInPlace()
{
    ViewHarness harness(QStringLiteral("Corvane.Thread"), QSize(600, 700));
    FakeCore core;
    // Each level is indented two spaces more than the one above, so level 4 already has eight.
    // Read on its own, a slice that starts so deep would be taken for indented code, which is the
    // mistake this test looks for.
    QString list;
    for (int level = 0; level < 200; ++level)
        list += QString(level * 2, u' ') + QStringLiteral("* a\n");
    core.setMessages({textMessage(MessageRole::Assistant, list)});
    QQuickItem *view = createThread(harness, core);
    QVERIFY2(view, qPrintable(harness.errors()));
    QList<QQuickItem *> slices;
    const auto documentOf = [](QQuickItem *slice) { return slice->property("textDocument").value<QQuickTextDocument *>()->textDocument(); };
    // The second slice may exist before its document has text, and the checks below need its first
    // block.
    QVERIFY(waitForFrameUntil(harness.window(), [&] {
        return (slices = findItems(view, "markdownText")).size() > 2 && !documentOf(slices[1])->isEmpty();
    }));
    QTextDocument *document = documentOf(slices[1]);
    const QTextBlock first = document->firstBlock();
    QCOMPARE(first.text(), QStringLiteral("a"));
    // The block still belongs to a list although its parent items are in an earlier slice. Its
    // indent is limited to 5, so deep levels do not push the text out of the panel.
    QVERIFY(first.textList());
    QCOMPARE(first.textList()->format().indent(), 5);
    QVERIFY(!first.blockFormat().hasProperty(QTextFormat::BlockCodeFence));
}

// A code block keeps its lines whole and scrolls sideways; the paragraph beside it wraps.
void ThreadViewTest::longCodeLinesScrollWhileTextWraps()
{
    ViewHarness harness(QStringLiteral("Corvane.Thread"), QSize(600, 700));
    FakeCore core;
    // Three hundred characters, which do not fit on one line of the panel. The same text is used
    // for the paragraph and the code, so only the kind of block can explain the difference.
    const QString longLine = QStringLiteral("word ").repeated(60);
    core.setMessages({textMessage(MessageRole::Assistant, longLine + "\n\n```\n" + longLine + "\n```\n\n```\nshort\n```\n")});
    QQuickItem *view = createThread(harness, core);
    QVERIFY2(view, qPrintable(harness.errors()));
    QList<QQuickItem *> scrollers;
    // Only code blocks sit in a scroller, so two are expected for three blocks of text.
    QVERIFY(waitForFrameUntil(harness.window(), [&] { return (scrollers = findItems(view, "codeScroller")).size() == 2; }));
    QList<QQuickItem *> blocks = findItems(view, "markdownText");
    QCOMPARE(blocks.size(), 3);
    QQuickItem *paragraph = blocks[0];
    QQuickItem *wide = scrollers[0];
    QQuickItem *narrow = scrollers[1];
    // The scroller has the width of the paragraph, so the long line does not widen the card. The
    // code inside it is wider, and the content width follows the code, which is what makes its end
    // reachable by scrolling.
    QCOMPARE(paragraph->width(), wide->width());
    QVERIFY(paragraph->height() > 3 * 15); // wrapped over several lines
    QQuickItem *wideCode = findItem(wide, "markdownText");
    QVERIFY(wideCode->width() > wide->width());
    QCOMPARE(wide->property("contentWidth").toReal(), wideCode->width());
    QVERIFY(wide->property("interactive").toBool());
    // A short block's background still spans the card, and it does not scroll.
    QQuickItem *narrowCode = findItem(narrow, "markdownText");
    QCOMPARE(narrowCode->width(), narrow->width());
    QCOMPARE(wideCode->height(), narrowCode->height()); // the long line is one line too
    // A block that fits must not take sideways gestures.
    QVERIFY(!narrow->property("interactive").toBool());
}

// A long reply's blocks far outside the list's visible part are hidden, keeping their height; the
// ones that scroll into view are shown.
void ThreadViewTest::blocksFarOffScreenLeaveTheScene()
{
    ViewHarness harness(QStringLiteral("Corvane.Thread"), QSize(600, 700));
    FakeCore core;
    QString reply;
    // Sixty paragraphs of more than one line each make the reply much taller than the window's 700
    // pixels, so its first and last block can't both be near the visible part.
    for (int paragraph = 0; paragraph < 60; ++paragraph)
        reply += QStringLiteral("Paragraph %1 wraps over more than one line of the panel, so that the reply is far taller than the list.\n\n").arg(paragraph);
    core.setMessages({textMessage(MessageRole::Assistant, reply)});
    QQuickItem *view = createThread(harness, core);
    QVERIFY2(view, qPrintable(harness.errors()));
    QList<QQuickItem *> texts;
    QVERIFY(waitForFrameUntil(harness.window(), [&] { return (texts = findItems(view, "markdownText")).size() == 60; }));
    QQuickItem *list = findItem(view, "messageList");
    // The list shows the reply's end.
    const auto shown = [](QQuickItem *text) { return text->parentItem()->isVisible(); };
    QVERIFY(waitForFrameUntil(harness.window(), [&] { return !shown(texts.first()) && shown(texts.last()); }));
    // A hidden block keeps its height. If it shrank, the content would get shorter and the list
    // would jump while the user scrolls.
    QVERIFY(texts.first()->height() > 15);
    const qreal firstHeight = texts.first()->height();
    // Switched off before scrolling, so that the list's own following of its newest row has no
    // part in what is shown.
    list->setProperty("keepsNewestRowInView", false);
    QMetaObject::invokeMethod(list, "positionViewAtBeginning");
    QVERIFY(waitForFrameUntil(harness.window(), [&] { return shown(texts.first()) && !shown(texts.last()); }));
    // The first block was hidden and is shown again with the same height, so nothing moves when a
    // block comes back.
    QCOMPARE(texts.first()->height(), firstHeight);
    QVERIFY(texts.last()->height() > 15);
}

// Each level of a quote has a bar beside it, as long as its lines; text outside has none.
void ThreadViewTest::quotesHaveABarPerLevel()
{
    ViewHarness harness(QStringLiteral("Corvane.Thread"), QSize(600, 700));
    FakeCore core;
    core.setMessages({textMessage(MessageRole::Assistant, "Before\n\n> quoted\n> more\n>\n> > nested\n\nAfter\n\n- item\n\n  > in the item")});
    QQuickItem *view = createThread(harness, core);
    QVERIFY2(view, qPrintable(harness.errors()));
    QList<QQuickItem *> blocks;
    // The four blocks are "Before", the whole quote with its nested level, "After" and the list.
    QVERIFY(waitForFrameUntil(harness.window(), [&] { return (blocks = findItems(view, "markdownText")).size() == 4; }));
    QVERIFY(findItems(blocks[0], "quoteBar").isEmpty());
    QVERIFY(findItems(blocks[2], "quoteBar").isEmpty());
    QList<QQuickItem *> bars;
    QVERIFY(waitForFrameUntil(harness.window(), [&] { return (bars = findItems(blocks[1], "quoteBar")).size() == 2; }));
    // Sorted from left to right, because the order in which the items are found says nothing about
    // their level.
    std::sort(bars.begin(), bars.end(), [](QQuickItem *a, QQuickItem *b) { return a->x() < b->x(); });
    QQuickItem *outer = bars[0];
    QQuickItem *inner = bars[1];
    QCOMPARE(outer->x(), 0);
    // The nested bar stands 14 further in, beside its own text and clear of the outer bar at 0.
    QCOMPARE(inner->x(), 14);
    QVERIFY(outer->y() < inner->y()); // the nested level starts further down
    // The nested bar is one line high. The outer one spans the first paragraph, the gap and the
    // nested line, which is more than twice as much.
    QVERIFY(outer->height() > 2 * inner->height());
    QVERIFY(qAbs(outer->y() + outer->height() - (inner->y() + inner->height())) < 1); // both end at the last line
    // A quote inside a list item is indented with the item, its bar too.
    QList<QQuickItem *> itemBars;
    QVERIFY(waitForFrameUntil(harness.window(), [&] { return (itemBars = findItems(blocks[3], "quoteBar")).size() == 1; }));
    QTextDocument *item = blocks[3]->property("textDocument").value<QQuickTextDocument *>()->textDocument();
    // The expected place comes from the document: the number of indent steps of the last block
    // times the width of one step. The bar thus follows the item's indent and does not stay at the
    // card's edge.
    QCOMPARE(itemBars[0]->x(), item->lastBlock().blockFormat().indent() * item->indentWidth());
    QVERIFY(itemBars[0]->x() > 0);
}

void ThreadViewTest::streamingReplyShowsTheSpinner()
{
    ViewHarness harness(QStringLiteral("Corvane.Thread"), QSize(600, 700));
    FakeCore core;
    core.setMessages({textMessage(MessageRole::User, "Hi")});
    QQuickItem *view = createThread(harness, core);
    QVERIFY2(view, qPrintable(harness.errors()));
    QVERIFY(!findItem(view, "streamingMessageView"));

    core.setStreamingMessage(QVariant::fromValue(textMessage(MessageRole::Assistant, "Hel")));
    QQuickItem *streaming = waitForItem(view, "streamingMessageView");
    QVERIFY(streaming);
    QVERIFY(findItem(streaming, "streamingIndicator")->isVisible());
    // The controls that appear under the pointer, such as copying, have to stay away until the
    // reply is complete.
    QVERIFY(!findItem(streaming, "hoverControls")->isVisible());

    core.setStreamingMessage(QVariant());
    QVERIFY(waitForFrameUntil(harness.window(), [view] { return !findItem(view, "streamingMessageView"); }));
}

// The streaming view follows the reply's text piece by piece, as Markdown and raw, and a new
// reply after it.
void ThreadViewTest::streamingReplyFollowsItsText()
{
    ViewHarness harness(QStringLiteral("Corvane.Thread"), QSize(600, 700));
    FakeCore core;
    core.setMessages({textMessage(MessageRole::User, "Hi")});
    QQuickItem *view = createThread(harness, core);
    QVERIFY2(view, qPrintable(harness.errors()));
    // Joins the texts of the blocks with a bar, so "Hello world|Next" means two blocks. Without a
    // streaming view the result is empty, which lets the waits below begin before the view exists.
    const auto shownText = [view] {
        QQuickItem *streaming = findItem(view, "streamingMessageView");
        QStringList texts;
        for (QQuickItem *block : streaming ? findItems(streaming, "markdownText") : QList<QQuickItem *>())
            texts.append(block->property("textDocument").value<QQuickTextDocument *>()->textDocument()->toPlainText());
        return texts.join(u'|');
    };
    const auto stream = [&core](const QString &text) {
        core.setStreamingMessage(QVariant::fromValue(textMessage(MessageRole::Assistant, text)));
    };

    stream("Hel");
    QVERIFY(waitForFrameUntil(harness.window(), [&] { return shownText() == "Hel"; }));
    // The emphasis is not closed yet, so the asterisks show as typed. The next piece closes it,
    // and the same block then has to change to the rendered "Hello world".
    stream("Hello **wor");
    QVERIFY(waitForFrameUntil(harness.window(), [&] { return shownText() == "Hello **wor"; }));
    stream("Hello **world**\n\nNext");
    QVERIFY(waitForFrameUntil(harness.window(), [&] { return shownText() == "Hello world|Next"; }));

    QMetaObject::invokeMethod(findItem(view, "streamingMessageView"), "toggleRawMarkdown");
    QQuickItem *raw = waitForItem(view, "rawText");
    QVERIFY(raw);
    QCOMPARE(raw->property("text").toString(), QStringLiteral("Hello **world**\n\nNext"));
    stream("Hello **world**\n\nNext one");
    // Checked without a wait and on the item found before: the raw view takes the longer text at
    // once and is not made anew.
    QCOMPARE(raw->property("text").toString(), QStringLiteral("Hello **world**\n\nNext one"));

    core.setStreamingMessage(QVariant());
    QVERIFY(waitForFrameUntil(harness.window(), [view] { return !findItem(view, "streamingMessageView"); }));
    // The new reply is found in rendered blocks, so the choice of raw text did not carry over from
    // the reply before it.
    stream("Another");
    QVERIFY(waitForFrameUntil(harness.window(), [&] { return shownText() == "Another"; }));
}

// The reply replaces its streaming view at the end of the list, which stays at its end: no space
// past it, the last row whole.
void ThreadViewTest::finishedReplyLeavesTheListAtItsEnd()
{
    ViewHarness harness(QStringLiteral("Corvane.Thread"), QSize(600, 500));
    FakeCore core;
    const Message question = textMessage(MessageRole::User, "hello from a test");
    core.setMessages({question});
    QQuickItem *view = createThread(harness, core);
    QVERIFY2(view, qPrintable(harness.errors()));
    QQuickItem *list = findItem(view, "messageList");
    QVERIFY(list);
    // Waits for the window's next frames, asking for them.
    const auto nextFrames = [&harness](int count) {
        return waitForFrameUntil(harness.window(), [&harness, &count] {
            harness.window()->update();
            return count-- <= 0;
        });
    };

    QString reply = QStringLiteral("You wrote:\n\n> hello from a test\n\nHere it is as a code block:\n\n```text\nhello from a test\n```\n");
    for (int paragraph = 0; paragraph < 8; ++paragraph)
        reply += QStringLiteral("\nA paragraph that wraps over more than one line of the panel, so that the reply is taller than the list.\n");
    // The reply grows by forty characters a step, 4, 44, 84 and so on, with a frame drawn after
    // each, so the list follows a growing view as it would in use.
    for (qsizetype length = 4; length < reply.size(); length += 40) {
        core.setStreamingMessage(QVariant::fromValue(textMessage(MessageRole::Assistant, reply.left(length))));
        QVERIFY(nextFrames(1));
    }
    // The finished message enters the thread before the streaming one is taken away. For a moment
    // the list has both, and this is the change that could leave it past its end.
    core.setMessages({question, textMessage(MessageRole::Assistant, reply)});
    core.setStreamingMessage(QVariant());
    // The question, then the reply's four blocks and eight paragraphs, which come over a few frames.
    QVERIFY(waitForFrameUntil(harness.window(), [view] {
        return !findItem(view, "streamingMessageView") && findItems(view, "markdownText").size() == 13;
    }));
    // The list may still correct its position after the last block has appeared, so a few more
    // frames pass before it is measured.
    QVERIFY(nextFrames(3));
    // No space is left where the streaming view was.
    QCOMPARE(list->property("footerItem").value<QQuickItem *>()->height(), 0.0);
    // The position at which the last row's bottom edge meets the list's. The origin has to be
    // added, because a list view moves it when it learns the real heights of its rows.
    const qreal end = list->property("originY").toReal() + list->property("contentHeight").toReal() - list->height();
    // Makes sure that the content is taller than the list. Otherwise the comparison below would
    // hold without any scrolling.
    QVERIFY(end > 0);
    QCOMPARE(list->property("contentY").toReal(), end);
}

// The choice outlives the card, which the list destroys once it scrolls far out of view.
void ThreadViewTest::rawTextChoiceStaysWithTheMessage()
{
    ViewHarness harness(QStringLiteral("Corvane.Thread"), QSize(600, 700));
    FakeCore core;
    QList<Message> thread;
    // Forty messages of three lines each, enough for the early cards to be far outside the list
    // and destroyed when it shows its end.
    for (int index = 0; index < 40; ++index)
        thread.append(textMessage(index % 2 ? MessageRole::Assistant : MessageRole::User,
                                  QStringLiteral("**Message %1**\nwith a second line\nand a third").arg(index)));
    core.setMessages(thread);
    QQuickItem *view = createThread(harness, core);
    QVERIFY2(view, qPrintable(harness.errors()));
    QQuickItem *list = findItem(view, "messageList");
    QMetaObject::invokeMethod(list, "positionViewAtBeginning");
    // A guarded pointer, because the test waits for this very card to be destroyed and has to see
    // that without touching freed memory.
    QPointer<QQuickItem> first;
    // Message 2 is used and not the first one, whose card the list keeps alive as its current row
    // and would never destroy.
    QVERIFY(waitForFrameUntil(harness.window(), [&] { return (first = cardOf(view, thread[2].id)) != nullptr; }));
    QVERIFY(waitForItem(first, "markdownText"));
    QMetaObject::invokeMethod(first, "toggleRawMarkdown");
    QQuickItem *raw = waitForItem(first, "rawText");
    QVERIFY(raw);
    // Raw text shows the asterisks and the line breaks as they were written.
    QCOMPARE(raw->property("text").toString(), QStringLiteral("**Message 2**\nwith a second line\nand a third"));
    const QTextBlockFormat format = raw->property("textDocument").value<QQuickTextDocument *>()->textDocument()->firstBlock().blockFormat();
    QCOMPARE(format.lineHeightType(), int(QTextBlockFormat::LineDistanceHeight));
    QCOMPARE(format.lineHeight(), 1.7);

    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    // The card is gone now, and anything stored only in it is lost. What the new card shows below
    // must come from somewhere else.
    QVERIFY(waitForFrameUntil(harness.window(), [&] { return first.isNull(); }));
    QMetaObject::invokeMethod(list, "positionViewAtBeginning");
    QQuickItem *again = nullptr;
    QVERIFY(waitForFrameUntil(harness.window(), [&] { return (again = cardOf(view, thread[2].id)) != nullptr; }));
    QVERIFY(waitForItem(again, "rawText"));
    // The new card starts with the raw text and has no rendered block beside it.
    QVERIFY(!findItem(again, "markdownText"));
    // The others stay rendered. (The list keeps its current row, the first, alive.)
    QVERIFY(findItem(cardOf(view, thread[3].id), "markdownText"));

    // A message that leaves the list takes its choice with it.
    core.setMessages({});
    core.setMessages(thread.mid(0, 3));
    QVERIFY(waitForFrameUntil(harness.window(), [&] { return (again = cardOf(view, thread[2].id)) && findItem(again, "markdownText"); }));
}

void ThreadViewTest::contextMenuItemsCarryTheirSymbols()
{
    ViewHarness harness(QStringLiteral("Corvane.Thread"), QSize(600, 700));
    FakeCore core;
    core.setMessages({textMessage(MessageRole::User, "Hi"), textMessage(MessageRole::Assistant, "Hello")});
    QQuickItem *view = createThread(harness, core);
    QVERIFY2(view, qPrintable(harness.errors()));
    QQuickItem *reply = nullptr;
    QVERIFY(waitForFrameUntil(harness.window(), [&] { return (reply = cardOf(view, core.messages()[1].id)) != nullptr; }));
    // Searches the whole window and not the view, since an open menu lies in a layer above it.
    // Closed menus may still have items, so only the shown ones count.
    const auto symbols = [&] {
        QStringList names;
        for (QQuickItem *symbol : findItems(harness.window()->contentItem(), "menuItemSymbol")) {
            if (isShown(symbol))
                names.append(symbol->property("name").toString());
        }
        return names;
    };
    QTest::mouseClick(harness.window(), Qt::RightButton, {}, centerOf(reply).toPoint());
    QVERIFY(waitForFrameUntil(harness.window(), [&] { return symbols().size() == 2; }));
    QCOMPARE(symbols(), (QStringList{"clipboard", "character.cursor.ibeam"}));
    QTest::keyClick(harness.window(), Qt::Key_Escape);
    // The first menu has to be gone before the next is opened, or its two symbols would satisfy
    // the next wait.
    QVERIFY(waitForFrameUntil(harness.window(), [&] { return symbols().isEmpty(); }));

    // The second entry switches between raw and rendered text, so its symbol depends on the card's
    // state: the cursor while the text is rendered and the asterisk once it is raw.
    QMetaObject::invokeMethod(reply, "toggleRawMarkdown");
    QTest::mouseClick(harness.window(), Qt::RightButton, {}, centerOf(reply).toPoint());
    QVERIFY(waitForFrameUntil(harness.window(), [&] { return symbols().size() == 2; }));
    QCOMPARE(symbols().last(), QStringLiteral("asterisk"));
}

void ThreadViewTest::actionCardRunsWithItsArguments()
{
    ViewHarness harness(QStringLiteral("Corvane.Thread"), QSize(600, 700));
    FakeCore core;
    const ActionIntent intent = echoIntent();
    const Message reply = replyProposing(intent);
    InputSpec text;
    text.key = QStringLiteral("text");
    text.name = QStringLiteral("Text");
    // The argument is required and the intent has none, so the card starts with Run disabled and
    // nothing to edit in the cell.
    text.required = true;
    ActionSpec action;
    action.name = QStringLiteral("Echo");
    action.inputSchemas = {text};
    IntegrationSpec integration;
    integration.actions = {{"echo", action}};
    core.setIntegrationSpecs({{"demo", integration}});
    core.setMessages({textMessage(MessageRole::User, "tools"), reply});
    QQuickItem *view = createThread(harness, core);
    QVERIFY2(view, qPrintable(harness.errors()));

    QQuickItem *run = waitForItem(view, "runButton");
    QVERIFY(run);
    QVERIFY(!run->isEnabled());
    QQuickItem *cell = findItem(view, "fieldValue_text");
    QVERIFY(cell);
    QCOMPARE(cell->property("row").toMap().value("editor").toString(), QStringLiteral("none"));

    // The same message with the argument filled in goes back into the core. Its id and the
    // intent's client id are unchanged, so the existing card is updated and the Run button found
    // above is still the one on screen.
    QList<Message> thread = core.messages();
    (*thread[1].actionIntents)[0].arguments[QStringLiteral("text")] = JSONValue::fromString("x");
    core.setMessages(thread);
    QQuickItem *field = waitForItem(view, "valueTextField");
    QVERIFY(field);
    QVERIFY(run->isEnabled());
    click(harness.window(), field);
    // The click lands behind the short text, so the cursor is at its end and "x" becomes "xyz".
    // Each key is written into the core's message, without a separate step to confirm it.
    type(harness.window(), "yz");
    QCOMPARE(core.messages()[1].actionIntents->first().arguments.at("text"), JSONValue::fromString("xyz"));

    QTest::keyClick(harness.window(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(core.executed.size(), 1);
    click(harness.window(), run);
    // The shortcut and the button lead to the same call. The fake core stores no result of its
    // own, so Run stays available for the second one.
    QCOMPARE(core.executed.size(), 2);
    QCOMPARE(core.executed.last().arguments.at("text"), JSONValue::fromString("xyz"));

    core.setActionResults({{intent.clientID, ActionResult{ActionResult::Failure{"Unreachable"}}}});
    QVERIFY(waitForItem(view, "backButton", isShown));
    // A card with a result offers the way back in the place of Run. Going back removes the result
    // from the core, and with it the reason for hiding Run.
    QVERIFY(!findItem(view, "runButton")->isVisible());
    click(harness.window(), findItem(view, "backButton"));
    QVERIFY(core.actionResults().isEmpty());
}

void ThreadViewTest::ctrlReturnRunsTheFocusedOrTheNewestCard()
{
    ViewHarness harness(QStringLiteral("Corvane.Thread"), QSize(600, 700));
    FakeCore core;
    // Three intents with the same action but different client ids, which is how the test tells the
    // cards apart. The last message has two of them, and the very last already has a result.
    const ActionIntent older = echoIntent();
    const ActionIntent newer = echoIntent();
    const ActionIntent done = echoIntent();
    Message last = replyProposing(newer);
    last.actionIntents->append(done);
    core.setMessages({textMessage(MessageRole::User, "tools"), replyProposing(older), last});
    core.setActionResults({{done.clientID, ActionResult{ActionResult::Success{}}}});
    QQuickItem *view = createThread(harness, core);
    QVERIFY2(view, qPrintable(harness.errors()));
    // The cards are made over several frames, and the shortcut can only choose among those that
    // exist.
    QVERIFY(waitForFrameUntil(harness.window(), [view] { return findItems(view, "actionCardView").size() == 3; }));
    QVERIFY(findItem(view, "inputTextField")->hasActiveFocus());

    // From the input: the newest card that offers Run (the one with a result offers none).
    QTest::keyClick(harness.window(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(core.executed.size(), 1);
    QCOMPARE(core.executed.last().clientID, newer.clientID);
    // The key with Ctrl must not also count as Return in the input, which would submit the thread.
    QVERIFY(core.submissions.isEmpty());

    // From inside a card: that card.
    QQuickItem *olderCard = findItems(view, "actionCardView").first();
    QCOMPARE(olderCard->property("clientId").toString(), older.clientID.toString(QUuid::WithoutBraces));
    // A click on the title moves the focus into the card without editing anything or pressing a
    // button in it.
    click(harness.window(), findItem(olderCard, "actionTitle"));
    QTest::keyClick(harness.window(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(core.executed.size(), 2);
    QCOMPARE(core.executed.last().clientID, older.clientID);

    // Nothing to run: the shortcut does nothing.
    core.setActionResults({{older.clientID, ActionResult{ActionResult::Loading{}}},
                           {newer.clientID, ActionResult{ActionResult::Loading{}}},
                           {done.clientID, ActionResult{ActionResult::Success{}}}});
    QTest::keyClick(harness.window(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(core.executed.size(), 2);
}

void ThreadViewTest::thumbnailsPreviewAndRemove()
{
    ViewHarness harness(QStringLiteral("Corvane.Thread"), QSize(600, 700));
    FakeCore core;
    // None of these files has to exist; the thumbnails, their buttons and the preview work from
    // the addresses.
    const QList<QUrl> urls = {QUrl::fromLocalFile(m_documents.filePath("1.png")), QUrl::fromLocalFile(m_documents.filePath("2.png")),
                              QUrl::fromLocalFile(m_documents.filePath("3.png"))};
    core.setScreenshotUrls(urls);
    QQuickItem *view = createThread(harness, core);
    QVERIFY2(view, qPrintable(harness.errors()));
    // A click opens the preview in a window of its own; a click anywhere in it closes it.
    QQuickItem *first = findItem(view, "attachedThumbnail0");
    click(harness.window(), first);
    QVERIFY(first->property("showModal").toBool());
    // The preview is a window beside the panel's, so it can't be found below the view and is
    // looked up among the application's windows.
    QWindow *preview = nullptr;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->objectName() == u"imagePreviewView" && window->isVisible())
            preview = window;
    }
    QVERIFY(preview);
    // Mouse events are delivered reliably only once the window is on the screen.
    QVERIFY(waitForExposed(qobject_cast<QQuickWindow *>(preview)));
    QTest::mouseClick(preview, Qt::LeftButton, {}, QPoint(320, 240));
    // The thumbnail's own property has to go back to false as well. If it stayed true, the next
    // click would change nothing and the preview would not open again.
    QVERIFY(waitForProperty(first, "showModal", false));

    QQuickItem *second = findItem(view, "attachedThumbnail1");
    QVERIFY(second);
    QQuickItem *remove = findItem(second, "removeScreenshotButton");
    QCOMPARE(remove->opacity(), 0.0); // shown only under the pointer
    // The button appears under the pointer with an animation, so the test waits for full opacity
    // before it clicks.
    QTest::mouseMove(harness.window(), centerOf(second).toPoint());
    QVERIFY(waitForSignalUntil(remove, &QQuickItem::opacityChanged, [remove] { return remove->opacity() == 1.0; }));
    click(harness.window(), remove);
    // The second thumbnail asked for its own position, 1, so the first and the third address are
    // left.
    QCOMPARE(core.screenshotUrls(), (QList<QUrl>{urls[0], urls[2]}));

    core.setIsSubmitting(true);
    QVERIFY(!findItem(view, "attachedThumbnail0")->findChildren<QQuickItem *>().isEmpty());
    // Looked up again, because removing a screenshot may have made the thumbnails anew and the
    // earlier pointers may no longer hold.
    QQuickItem *firstRemove = findItem(findItem(view, "attachedThumbnail0"), "removeScreenshotButton");
    QVERIFY(waitForSignalUntil(firstRemove, &QQuickItem::visibleChanged, [firstRemove] { return !firstRemove->isVisible(); }));
    QVERIFY(!findItem(findItem(view, "attachedThumbnail0"), "thumbnailButton")->property("enabled").toBool());
}

// Thumbnails are buttons and the result table's cells texts to assistive technology as well.
void ThreadViewTest::screenReadersFindThumbnailsAndActionResults()
{
    ViewHarness harness(QStringLiteral("Corvane.Thread"), QSize(600, 700));
    FakeCore core;
    const ActionIntent intent = echoIntent();
    const Message reply = replyProposing(intent);
    core.setMessages({textMessage(MessageRole::User, "tools"), reply});
    // There are no specifications here, so the table shows the result's own key, "text", beside
    // its value, "echoed". Both words are looked for in the tree.
    core.setActionResults({{intent.clientID, ActionResult{ActionResult::Success{{{QStringLiteral("text"), JSONValue::fromString("echoed")}}}}}});
    core.setScreenshotUrls({QUrl::fromLocalFile(m_documents.filePath("1.png")), QUrl::fromLocalFile(m_documents.filePath("2.png"))});
    QQuickItem *view = createThread(harness, core);
    QVERIFY2(view, qPrintable(harness.errors()));
    QVERIFY(waitForItem(view, "resultTable"));

    const QStringList buttons = accessibleNames(harness.window(), QAccessible::Button);
    // Exactly two of each: every thumbnail is one button and its remove button another, which also
    // has to be found while the pointer is elsewhere and the button is not drawn.
    QCOMPARE(buttons.count(QStringLiteral("Screenshot")), 2);
    QCOMPARE(buttons.count(QStringLiteral("Remove screenshot")), 2);
    const QStringList texts = accessibleNames(harness.window(), QAccessible::StaticText);
    QVERIFY2(texts.contains(QStringLiteral("text")) && texts.contains(QStringLiteral("echoed")), qPrintable(texts.join(u',')));

    // Pressing the thumbnail's button opens the preview, as a click does.
    QQuickItem *thumbnail = findItem(view, "attachedThumbnail0");
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(findItem(thumbnail, "thumbnailButton"));
    QVERIFY(button && button->actionInterface());
    // This is how assistive technology presses a button, without any mouse event, so a handler
    // that only listens to clicks would fail here.
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(thumbnail->property("showModal").toBool());
}

// The row keeps every button apart and inside the bar at the panel's sizes; where it is narrow,
// shortcut texts make room.
void ThreadViewTest::buttonRowFitsThePanel_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("hasMessages");
    QTest::addColumn<bool>("isSubmitting");
    // Three widths, each with an empty thread, with messages and while submitting, give nine rows.
    // A different set of buttons is shown in each of the three states.
    for (const int width : {440, 600, 840}) {
        QTest::addRow("%d empty", width) << width << false << false;
        QTest::addRow("%d with messages", width) << width << true << false;
        QTest::addRow("%d submitting", width) << width << true << true;
    }
}

void ThreadViewTest::buttonRowFitsThePanel()
{
    QFETCH(int, width);
    QFETCH(bool, hasMessages);
    QFETCH(bool, isSubmitting);
    ViewHarness harness(QStringLiteral("Corvane.Thread"), QSize(width, 700));
    FakeCore core;
    if (hasMessages)
        core.setMessages({textMessage(MessageRole::User, "Hi")});
    core.setIsSubmitting(isSubmitting);
    QQuickItem *view = createThread(harness, core);
    QVERIFY2(view, qPrintable(harness.errors()));
    QQuickItem *row = findItem(view, "inputButtonRow");
    QCOMPARE(row->width(), qreal(width));
    QList<QRectF> areas;
    // Listed from left to right, because the check below compares each item with the one before
    // it.
    for (const char *name : {"screenshotButton", "captureModeButton", "clearButton", "suggestToolsButton", "submittingIndicator", "submitButton"}) {
        QQuickItem *item = findItem(row, name);
        QVERIFY2(item, name);
        if (!isShown(item))
            continue;
        // A row places its items in the polish step before the next frame. Forcing it here gives
        // the final positions without waiting for that frame.
        item->parentItem()->ensurePolished();
        areas.append(item->mapRectToItem(row, QRectF(0, 0, item->width(), item->height())));
    }
    // With messages five are shown: both screenshot buttons, clear, suggest and submit. An empty
    // thread has no clear button; while submitting, the indicator replaces suggest and submit.
    // Both of these give four.
    QCOMPARE(areas.size(), hasMessages && !isSubmitting ? 5 : 4);
    for (qsizetype index = 0; index < areas.size(); ++index) {
        // The items keep 16 from either edge and may touch but not overlap. The position in the
        // list is printed, since it tells which pair failed.
        QVERIFY2(areas[index].left() >= 16 && areas[index].right() <= width - 16, qPrintable(QString::number(index)));
        if (index > 0)
            QVERIFY2(areas[index].left() >= areas[index - 1].right(), qPrintable(QString::number(index)));
    }
    // At the greatest width there is room for all, so a shortcut text may be missing only if it is
    // empty or its button is hidden.
    if (width == 840) {
        for (QQuickItem *shortcut : findItems(row, "shortcutText"))
            QVERIFY(shortcut->property("text").toString().isEmpty() || shortcut->isVisible() || !isShown(shortcut->parentItem()->parentItem()));
    }
}

void ThreadViewTest::everyControlHasAName()
{
    ViewHarness harness(QStringLiteral("Corvane.Thread"), QSize(600, 700));
    FakeCore core;
    ActionIntent intent = echoIntent();
    // The three arguments bring up three kinds of editor: a text field, a date field and a
    // drop-down. Each has to get its accessible name in its own way, so each has to be on the
    // screen.
    intent.arguments = {{"text", JSONValue::fromString("x")}, {"when", JSONValue::fromString("2024-06-03T10:00:00Z")},
                        {"channel", JSONValue::fromString("general")}};
    // The choices of a dynamic argument come with the intent and not with the schema. The stored
    // value is "general", while the user sees "#general".
    intent.dynamicOptions = {{"channel", {{"general", "#general"}}}};
    InputSpec text;
    text.key = QStringLiteral("text");
    text.name = QStringLiteral("Text");
    InputSpec when;
    when.key = QStringLiteral("when");
    when.name = QStringLiteral("Send at");
    when.displayType = BaseDataType::Datetime;
    InputSpec channel;
    channel.key = QStringLiteral("channel");
    channel.name = QStringLiteral("Channel");
    channel.displayType = BaseDataType::Dynamic;
    ActionSpec action;
    action.name = QStringLiteral("Echo");
    action.inputSchemas = {text, when, channel};
    IntegrationSpec integration;
    integration.actions = {{"echo", action}};
    core.setIntegrationSpecs({{"demo", integration}});
    core.setMessages({textMessage(MessageRole::User, "tools"), replyProposing(intent)});
    core.setScreenshotUrls({QUrl::fromLocalFile(m_documents.filePath("1.png"))});
    QQuickItem *view = createThread(harness, core);
    QVERIFY2(view, qPrintable(harness.errors()));
    // The editors are made after the card. Without waiting, the walk through the tree could end
    // before they exist and find nothing to complain about.
    QVERIFY(waitForItem(view, "dateField"));
    QVERIFY(waitForItem(view, "dropdownButton"));

    QStringList unnamed;
    collectUnnamedControls(QAccessible::queryAccessibleInterface(harness.window()), unnamed);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u',')));
    // The first check only asks that there is a name. This one asks for the expected ones, so that
    // a wrong name does not pass.
    const QStringList buttons = accessibleNames(harness.window(), QAccessible::Button);
    for (const char *name : {"Submit", "Speech to text", "Capture mode", "Close", "Capture", "Clear", "Suggest tools", "Run"})
        QVERIFY2(buttons.contains(QString::fromLatin1(name)), name);
}

void ThreadViewTest::returnOutsideTheFieldPressesSubmit()
{
    ViewHarness harness(QStringLiteral("Corvane.Thread"), QSize(600, 700));
    FakeCore core;
    ActionIntent intent = echoIntent();
    intent.arguments = {{"text", JSONValue::fromString("x")}};
    InputSpec text;
    text.key = QStringLiteral("text");
    text.name = QStringLiteral("Text");
    ActionSpec action;
    action.inputSchemas = {text};
    IntegrationSpec integration;
    integration.actions = {{"echo", action}};
    core.setIntegrationSpecs({{"demo", integration}});
    core.setMessages({textMessage(MessageRole::User, "tools"), replyProposing(intent)});
    QQuickItem *view = createThread(harness, core);
    QVERIFY2(view, qPrintable(harness.errors()));
    QQuickItem *value = waitForItem(view, "valueTextField");
    QVERIFY(value);

    // Submit is disabled without input: Return outside the field does nothing.
    click(harness.window(), findItem(view, "actionTitle"));
    QVERIFY(!findItem(view, "inputTextField")->hasActiveFocus());
    QTest::keyClick(harness.window(), Qt::Key_Return);
    QVERIFY(core.submissions.isEmpty());

    core.setInputValue(QStringLiteral("Hi"));
    // With text in the input the button is enabled, and Return now presses it even though the
    // focus is still in the card.
    QTest::keyClick(harness.window(), Qt::Key_Return);
    QCOMPARE(core.submissions, QList<bool>{false});

    // A text that Return edits keeps it.
    click(harness.window(), value);
    // The cursor goes to the end first, so that the line break has a known place behind the "x".
    QTest::keyClick(harness.window(), Qt::Key_End);
    QTest::keyClick(harness.window(), Qt::Key_Return);
    // The count is still 1: the field used the key for its text, and it did not go on to the panel
    // as well.
    QCOMPARE(core.submissions.size(), 1);
    QCOMPARE(core.messages()[1].actionIntents->first().arguments.at("text"), JSONValue::fromString("x\n"));
}

// The group's outer corners are cut round: the corner pixel shows what lies behind the bar.
void ThreadViewTest::screenshotGroupHasRoundedCorners()
{
    ViewHarness harness(QStringLiteral("Corvane.Thread"), QSize(600, 700));
    FakeCore core;
    QQuickItem *view = createThread(harness, core);
    QVERIFY2(view, qPrintable(harness.errors()));
    QQuickItem *group = findItem(view, "screenshotGroup");
    // Under the pointer the button has a background that differs from the bar's. Without it the
    // corner and its surroundings could have the same colour, and the test would show nothing.
    QTest::mouseMove(harness.window(), centerOf(findItem(view, "screenshotButton")).toPoint());
    QVERIFY(waitForProperty(findItem(view, "screenshotButton"), "hovered", true));
    const QImage picture = harness.window()->grabWindow();
    const qreal scale = picture.devicePixelRatio();
    // The picture is in device pixels, so a point in the scene has to be scaled first. On a screen
    // with a ratio of 2, the point (10, 5) is the pixel (20, 10).
    const auto pixel = [&](QPointF point) { return picture.pixelColor((point * scale).toPoint()); };
    const QRectF area = group->mapRectToScene(QRectF(0, 0, group->width(), group->height()));
    const QColor outside = pixel(area.topLeft() - QPointF(3, 0));
    QCOMPARE(pixel(area.topLeft()), outside);
    // The right and bottom edges of the rectangle lie just past its last pixel, so the point is
    // moved one back into the group.
    QCOMPARE(pixel(area.topRight() - QPointF(1, 0)), outside);
    QCOMPARE(pixel(area.bottomLeft() - QPointF(0, 1)), outside);
    // The opposite check: the middle of the left edge and a point four to the right of the corner
    // belong to the group. A group that was not drawn at all would pass the corner checks but fail
    // here.
    QVERIFY(pixel(QPointF(area.left() + 1, area.center().y())) != outside);
    QVERIFY(pixel(QPointF(area.left() + 4, area.top())) != outside);
}

// One identifier has an icon in the fake and one has none. The header has to appear for both,
// since the window's title is worth showing without a picture.
void ThreadViewTest::suggestionsHeaderShowsTheApplication_data()
{
    QTest::addColumn<QString>("applicationIdentifier");
    QTest::addColumn<bool>("hasIcon");
    QTest::newRow("installed") << "org.gnome.TextEditor" << true;
    QTest::newRow("unknown to the desktop") << "org.example.Gone" << false;
}

void ThreadViewTest::suggestionsHeaderShowsTheApplication()
{
    QFETCH(QString, applicationIdentifier);
    QFETCH(bool, hasIcon);
    FakeApplicationIcons icons;
    QImage picture(64, 64, QImage::Format_ARGB32);
    picture.fill(Qt::magenta);
    icons.setIcon(QStringLiteral("org.gnome.TextEditor"), picture);
    // Installed before the view is created, so that the header's first lookup already goes to the
    // fake.
    PlatformService<ApplicationIcons>::Installation installation(&icons);
    ViewHarness harness(QStringLiteral("Corvane.Thread"), QSize(600, 300));
    FakeCore core;
    const QString title = QStringLiteral("notes.txt - Text Editor");
    core.setCurrentActivity(QVariant::fromValue(Activity(UnknownActivity{applicationIdentifier, title})));
    QQuickItem *view = createThread(harness, core);
    QVERIFY2(view, qPrintable(harness.errors()));
    QQuickItem *header = waitForItem(view, "suggestionsHeader", isShown);
    QVERIFY(header);
    QQuickItem *icon = findItem(header, "suggestionsApplicationIcon");
    QQuickItem *titleText = findItem(header, "suggestionsWindowTitle");
    // The row positions its children in the polish step, so without this the title's x could still
    // be the one from before the icon was shown or hidden.
    titleText->parentItem()->ensurePolished();
    QCOMPARE(icon->isVisible(), hasIcon);
    QCOMPARE(icon->size(), QSizeF(16, 16));
    const QQuickItem *label = titleText->parentItem()->childItems().first();
    // The title comes after the label and a gap of 4. With an icon, its 16 and another gap of 4
    // are added, which makes 24 in all; without one no empty space may be left.
    QCOMPARE(titleText->x(), label->x() + label->width() + 4 + (hasIcon ? 16 + 4 : 0));

    // The tooltip with the full title belongs to the whole header, its start included.
    QTest::mouseMove(harness.window(), QPoint(1, 1));
    QTest::mouseMove(harness.window(), label->mapToScene(QPointF(4, label->height() / 2)).toPoint());
    // The tooltip is an attached property, whose name can only be resolved with the imports of the
    // header's QML context, so a plain property() call would not find it.
    QCOMPARE(QQmlProperty(header, QStringLiteral("ToolTip.text"), qmlContext(header)).read().toString(), title);
    QVERIFY(QQmlProperty(header, QStringLiteral("ToolTip.visible"), qmlContext(header)).read().toBool());
}

QTEST_MAIN(ThreadViewTest)
#include "tst_threadview.moc"
