/*
 * Runs the screen-cast session, the store of restore tokens, the capability checks and the
 * screenshot request against a scripted portal that answers over the session bus. A test usually
 * scripts the portal's responses, awaits the task under test, and then reads the recorded calls
 * and their options to see what went over the bus. ScreenCastSession is tested alone first;
 * ScreenCastSources is then tested on top of it, with tokens stored by key and sources handed from
 * one holder to another. The settings are cleared and the portal is made anew before each test, so
 * tokens and recorded calls do not carry over.
 */
#include "FakeScreenCastPortal.h"
#include "platform/screen/fake/FakeShareableContent.h"
#include "diagnostics/TextError.h"
#include "platform/screen/linux/ScreenCastSession.h"
#include "platform/screen/linux/ScreenCastShareableContent.h"
#include "platform/screen/linux/ScreenCastSources.h"
#include "platform/screen/linux/ScreenshotPortal.h"
#include "support/AwaitTask.h"
#include "support/SignalWait.h"

#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

// The ScreenCast session and its restore tokens over a scripted portal on the session bus.
class ScreenCastPortalTest : public QObject
{
    Q_OBJECT

private:
    // Made anew by init(). One test drops it midway to play a portal that has left the bus, and
    // puts a new one back.
    std::unique_ptr<FakeScreenCastPortal> m_portal;

    // Asks the live portal for its service name, so it must not be called while m_portal is empty.
    PortalAddress address() const { return {QDBusConnection::sessionBus(), m_portal->service()}; }
    QStringList methods() const
    {
        QStringList names;
        for (const FakeScreenCastPortal::Call &call : m_portal->calls())
            names.append(call.method);
        return names;
    }
    // Finds the options of one call of a method, with occurrence counting from 0. When there are
    // fewer such calls, the map returned is empty.
    QVariantMap optionsOf(const QString &method, int occurrence = 0) const
    {
        for (const FakeScreenCastPortal::Call &call : m_portal->calls()) {
            // The count goes down only for a matching method, because && stops at a mismatch. With
            // occurrence 1 and the calls SelectSources, Start, SelectSources, the third one is
            // returned.
            if (call.method == method && occurrence-- == 0)
                return call.options;
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // The names decide which settings QSettings() opens, so the clearing in init() hits the
        // test's own and not those of an installed application.
        QCoreApplication::setOrganizationName(QStringLiteral("CorvaneTest"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_screencastportal"));
    }

    void init()
    {
        // Qt Test calls init() before each data row as well, so every row begins with no stored
        // token and an empty list of calls.
        QSettings().clear();
        m_portal = std::make_unique<FakeScreenCastPortal>();
    }

    void cleanup() { m_portal.reset(); }

    void requestPathIsKnownBeforeTheCall()
    {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        // A unique bus name such as :1.42 becomes 1_42: mid(1) drops the colon and the dot turns
        // into an underscore.
        QString sender = bus.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
        // A path known in advance lets the caller listen for the response before making the call.
        // Otherwise a response that overtakes the reply would be lost, which is the case that
        // responseCodes plays with beforeReply.
        QCOMPARE(PortalRequest::requestPath(bus, QStringLiteral("t1")), QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + QStringLiteral("/t1"));
        // Two requests with the same token would share a path and could not be told apart.
        QVERIFY(PortalRequest::newToken() != PortalRequest::newToken());
    }

    void startWalksTheSessionAndReadsItsStreams()
    {
        ScreenCastSession session(address());
        const auto result = awaitTask(session.start({ScreenCastCapabilities::monitor, true, QStringLiteral("earlier")}));
        QCOMPARE(result.outcome, ScreenCastSession::Outcome::started);
        QCOMPARE(methods(), (QStringList{QStringLiteral("CreateSession"), QStringLiteral("SelectSources"), QStringLiteral("Start")}));
        QCOMPARE(result.streams.size(), 1);
        QCOMPARE(result.streams[0].nodeId, FakeScreenCastPortal::defaultNodeId);
        QCOMPARE(result.streams[0].size, QSize(1280, 720));
        QCOMPARE(result.streams[0].sourceType, uint32_t(ScreenCastCapabilities::monitor));
        // The token returned is the one issued by this start, not the one that was sent along.
        QCOMPARE(result.restoreToken, FakeScreenCastPortal::restoreTokenOf(1));
        QVERIFY(session.handle().startsWith(QStringLiteral("/org/freedesktop/portal/desktop/session/")));

        const QVariantMap selection = optionsOf(QStringLiteral("SelectSources"));
        // These are the portal interface's own numbers: type 1 is a monitor, cursor mode 2 draws
        // the cursor into the picture, and persist mode 2 keeps the permission until it is
        // revoked.
        QCOMPARE(selection.value(QStringLiteral("types")).toUInt(), 1u);
        QCOMPARE(selection.value(QStringLiteral("multiple")).toBool(), false);
        QCOMPARE(selection.value(QStringLiteral("cursor_mode")).toUInt(), 2u);
        QCOMPARE(selection.value(QStringLiteral("persist_mode")).toUInt(), 2u);
        QCOMPARE(selection.value(QStringLiteral("restore_token")).toString(), QStringLiteral("earlier"));
        // The handle token is what makes the request path predictable, so no call may go out
        // without one.
        for (const FakeScreenCastPortal::Call &call : m_portal->calls())
            QVERIFY2(!call.options.value(QStringLiteral("handle_token")).toString().isEmpty(), qPrintable(call.method));

        // The descriptor belongs to the caller, who has to close it; closing the session is a
        // separate step.
        const int descriptor = session.openPipeWireRemote();
        QVERIFY(descriptor >= 0);
        ::close(descriptor);
        session.close();
        // The close travels over the bus, so the portal learns of it only as events are processed,
        // and the check has to poll. The handle can still be read from a closed session.
        QTRY_COMPARE(m_portal->closedSessions(), QStringList{session.handle()});
    }

    void responseCodes_data()
    {
        // In the portal interface, response 0 is success, 1 means that the user cancelled and 2
        // that the request ended in another way. The last two rows send the response ahead of the
        // method's own reply.
        QTest::addColumn<QString>("method");
        QTest::addColumn<uint>("code");
        QTest::addColumn<bool>("beforeReply");
        QTest::addColumn<ScreenCastSession::Outcome>("outcome");
        QTest::newRow("dialog cancelled") << QStringLiteral("Start") << 1u << false << ScreenCastSession::Outcome::cancelled;
        QTest::newRow("start failed") << QStringLiteral("Start") << 2u << false << ScreenCastSession::Outcome::refused;
        QTest::newRow("selection cancelled") << QStringLiteral("SelectSources") << 1u << false << ScreenCastSession::Outcome::cancelled;
        QTest::newRow("selection refused") << QStringLiteral("SelectSources") << 2u << false << ScreenCastSession::Outcome::refused;
        QTest::newRow("cancel answered before the reply") << QStringLiteral("Start") << 1u << true << ScreenCastSession::Outcome::cancelled;
        QTest::newRow("success answered before the reply") << QStringLiteral("Start") << 0u << true << ScreenCastSession::Outcome::started;
    }

    // A script consists of the response code, the results, whether the response comes before the
    // reply, and the name of a D-Bus error.
    void responseCodes()
    {
        QFETCH(QString, method);
        QFETCH(uint, code);
        QFETCH(bool, beforeReply);
        QFETCH(ScreenCastSession::Outcome, outcome);
        // A success row answers SelectSources early and lets Start succeed as by default.
        if (code != 0)
            m_portal->script(method, {code, {}, beforeReply, {}});
        else
            m_portal->script(QStringLiteral("SelectSources"), {0, {}, beforeReply, {}});
        ScreenCastSession session(address());
        const auto result = awaitTask(session.start({}));
        QCOMPARE(result.outcome, outcome);
        // A session that fails at SelectSources must not go on to Start, so Start is expected only
        // in the rows that name it.
        QCOMPARE(methods().contains(QStringLiteral("Start")), method == QLatin1String("Start"));
    }

    void refusedSessionIsAnError()
    {
        // Without a session there is no outcome to return: start() throws here, while a refused
        // SelectSources or Start comes back as Outcome::refused. Callers have to handle both.
        m_portal->script(QStringLiteral("CreateSession"), {2, {}, false, {}});
        ScreenCastSession session(address());
        QVERIFY_THROWS_EXCEPTION(TextError, awaitTask(session.start({})));
    }

    void versionsAndOffers_data()
    {
        // Source types and cursor modes are bit masks. Offering 3 means monitor (1) and window
        // (2), so a request for 3 starts; offering 1 does not cover a request for 2. Cursor modes
        // 7 contain the embedded mode 2, while 1 lacks it.
        QTest::addColumn<uint>("version");
        QTest::addColumn<uint>("sourceTypes");
        QTest::addColumn<uint>("cursorModes");
        QTest::addColumn<uint>("types");
        QTest::addColumn<bool>("starts");
        QTest::addColumn<bool>("persists");
        QTest::addColumn<bool>("embedsCursor");
        QTest::newRow("version 4, all") << 4u << 3u << 7u << 3u << true << true << true;
        QTest::newRow("version 3 has no restore tokens") << 3u << 3u << 7u << 1u << true << false << true;
        QTest::newRow("no embedded cursor") << 4u << 1u << 1u << 1u << true << true << false;
        // The last two columns play no part in this row, because the test returns before it looks
        // at the selection.
        QTest::newRow("windows not offered") << 4u << 1u << 7u << 2u << false << false << false;
    }

    void versionsAndOffers()
    {
        QFETCH(uint, version);
        QFETCH(uint, sourceTypes);
        QFETCH(uint, cursorModes);
        QFETCH(uint, types);
        QFETCH(bool, starts);
        QFETCH(bool, persists);
        QFETCH(bool, embedsCursor);
        m_portal->setProperties(version, sourceTypes, cursorModes);
        const auto capabilities = ScreenCastCapabilities::read(address());
        QVERIFY(capabilities);
        QCOMPARE(capabilities->version, version);
        QCOMPARE(capabilities->offers(types), starts);

        ScreenCastSession session(address());
        if (!starts) {
            QVERIFY_THROWS_EXCEPTION(TextError, awaitTask(session.start({types, true, QStringLiteral("t")})));
            // The offer is checked before the first call, so a refused type leaves no session
            // behind in the portal.
            QVERIFY(m_portal->calls().isEmpty());
            return;
        }
        awaitTask(session.start({types, true, QStringLiteral("t")}));
        const QVariantMap selection = optionsOf(QStringLiteral("SelectSources"));
        // An option the portal cannot honour has to be absent from the map altogether, which is
        // why the test asks for the key and not for its value.
        QCOMPARE(selection.contains(QStringLiteral("persist_mode")), persists);
        QCOMPARE(selection.contains(QStringLiteral("restore_token")), persists);
        QCOMPARE(selection.contains(QStringLiteral("cursor_mode")), embedsCursor);
    }

    void withoutAPortalNothingStarts()
    {
        const PortalAddress missing{QDBusConnection::sessionBus(), QStringLiteral("app.corvane.NoSuchPortal")};
        // A missing portal is an empty result when reading capabilities, but an exception when
        // starting a session.
        QVERIFY(!ScreenCastCapabilities::read(missing));
        ScreenCastSession session(missing);
        QVERIFY_THROWS_EXCEPTION(TextError, awaitTask(session.start({})));
    }

    void desktopClosingTheSessionIsReported()
    {
        ScreenCastSession session(address());
        awaitTask(session.start({}));
        // The spy has to be in place before the desktop closes the session, or the signal could go
        // by unseen.
        QSignalSpy closed(&session, &ScreenCastSession::closed);
        m_portal->closeFromDesktop(session.handle());
        QVERIFY(closed.wait());
        QVERIFY(session.isClosed());
        QVERIFY_THROWS_EXCEPTION(TextError, session.openPipeWireRemote());
        // Already closed by the desktop: no Close goes out, and none is reported twice.
        session.close();
        QCOMPARE(closed.size(), 1);
    }

    void eachStartStoresTheNextToken()
    {
        ScreenCastSources sources(address());
        auto first = awaitTask(sources.start(QStringLiteral("display"), ScreenCastCapabilities::monitor));
        QVERIFY(first);
        // Nothing is stored under this key yet, so no token goes out. The first start stores token
        // 1, the second sends token 1 and stores token 2 in its place.
        QVERIFY(!optionsOf(QStringLiteral("SelectSources"), 0).contains(QStringLiteral("restore_token")));
        QCOMPARE(sources.tokens().token(QStringLiteral("display")), FakeScreenCastPortal::restoreTokenOf(1));
        auto second = awaitTask(sources.start(QStringLiteral("display"), ScreenCastCapabilities::monitor));
        QCOMPARE(optionsOf(QStringLiteral("SelectSources"), 1).value(QStringLiteral("restore_token")).toString(),
                 FakeScreenCastPortal::restoreTokenOf(1));
        QCOMPARE(sources.tokens().token(QStringLiteral("display")), FakeScreenCastPortal::restoreTokenOf(2));
        // Keys keep apart what they restore.
        QVERIFY(!sources.tokens().token(QStringLiteral("window/us.zoom.xos")));
    }

    void refusedTokenFallsBackToTheDialog_data()
    {
        // The refusal takes two forms: a failed response to Start, or a D-Bus error that answers
        // the SelectSources call itself.
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("errorName");
        QTest::newRow("start fails") << QStringLiteral("Start") << QString();
        QTest::newRow("selection rejects the token") << QStringLiteral("SelectSources")
                                                     << QStringLiteral("org.freedesktop.portal.Error.InvalidArgument");
    }

    void refusedTokenFallsBackToTheDialog()
    {
        QFETCH(QString, method);
        QFETCH(QString, errorName);
        ScreenCastSources sources(address());
        sources.tokens().store(QStringLiteral("display"), QStringLiteral("stale"));
        // The failure must strike only the first attempt, since the one made without the token has
        // to succeed.
        m_portal->script(method, {2, {}, false, errorName});
        auto source = awaitTask(sources.start(QStringLiteral("display"), ScreenCastCapabilities::monitor));
        QVERIFY(source);
        QCOMPARE(optionsOf(QStringLiteral("SelectSources"), 0).value(QStringLiteral("restore_token")).toString(), QStringLiteral("stale"));
        QVERIFY(!optionsOf(QStringLiteral("SelectSources"), 1).contains(QStringLiteral("restore_token")));
        // The stale token is overwritten by the one from the second attempt. Its number is 1
        // because the refused attempt yielded none.
        QCOMPARE(sources.tokens().token(QStringLiteral("display")), FakeScreenCastPortal::restoreTokenOf(1));
    }

    // A token is given up only when the portal refuses it. A cancelled dialog gives an empty
    // result and an absent portal throws; neither says anything about the token, so it stays
    // stored for the next start.
    void otherFailuresKeepTheToken()
    {
        ScreenCastSources sources(address());
        sources.tokens().store(QStringLiteral("display"), QStringLiteral("kept"));
        // The user cancels the dialog.
        m_portal->script(QStringLiteral("Start"), {1, {}, false, {}});
        QVERIFY(!awaitTask(sources.start(QStringLiteral("display"), ScreenCastCapabilities::monitor)));
        QCOMPARE(sources.tokens().token(QStringLiteral("display")), QStringLiteral("kept"));
        // The portal is gone from the bus.
        m_portal.reset();
        QVERIFY_THROWS_EXCEPTION(TextError, awaitTask(sources.start(QStringLiteral("display"), ScreenCastCapabilities::monitor)));
        QCOMPARE(sources.tokens().token(QStringLiteral("display")), QStringLiteral("kept"));
        m_portal = std::make_unique<FakeScreenCastPortal>();
    }

    // keep() parks a started source under an id that can stand in a filter like the id of a
    // display, and take() hands it over to whoever comes with that filter. Once it is taken, the
    // id is spent: take() finds nothing, and sourceFor() throws instead of asking the user again.
    void pickedSourceIsTakenOnce()
    {
        ScreenCastSources sources(address());
        auto source = awaitTask(sources.start(QStringLiteral("picker"), ScreenCastCapabilities::monitor));
        QVERIFY(source);
        // Read now, as the local source is let go below and the handle is what identifies the
        // session later.
        const QString handle = source->session->handle();
        const uint32_t id = sources.keep(*source);
        // From here on the kept copy alone holds the session, which must stay open until it is
        // taken.
        source.reset();
        QVERIFY(ScreenCastSources::isPickId(id));
        const ContentFilter picked = ContentFilter::displayExcluding(ShareableDisplay{id, QRectF(0, 0, 1280, 720), 1.0}, {}, {});
        // Display 1 is an ordinary id, so its filter must come away empty and leave the kept
        // source in place.
        QVERIFY(!sources.take(ContentFilter::displayExcluding(ShareableDisplay{1, QRectF(0, 0, 1280, 720), 1.0}, {}, {})));
        std::optional<ScreenCastSources::Source> taken = sources.take(picked);
        QVERIFY(taken);
        QCOMPARE(taken->session->handle(), handle);
        QVERIFY(!sources.take(picked));
        QVERIFY_THROWS_EXCEPTION(TextError, awaitTask(sources.sourceFor(picked)));
        // The last holder closes the session.
        taken.reset();
        QTRY_COMPARE(m_portal->closedSessions(), QStringList{handle});
    }

    void blockingWaitForASourceEnds_data()
    {
        // The rows end the blocking wait in three ways: by an answer, by the wait's own time limit
        // and by the application quitting. Only the first gives a source.
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("quits");
        QTest::addColumn<QString>("error");
        QTest::newRow("answered") << true << false << QString();
        QTest::newRow("the portal never answers") << false << false
                                                  << QStringLiteral("The desktop did not answer the request to share the screen");
        QTest::newRow("the application quits while the dialog is open")
            << false << true << QStringLiteral("Screen sharing was abandoned because Corvane is quitting");
    }

    void blockingWaitForASourceEnds()
    {
        QFETCH(bool, answered);
        QFETCH(bool, quits);
        QFETCH(QString, error);
        if (!answered)
            m_portal->holdResponses(QStringLiteral("Start"));
        // Only the row of the silent portal waits for the wait's own end.
        ScreenCastSources sources(address(), answered || quits ? std::chrono::milliseconds(std::chrono::minutes(5)) : std::chrono::milliseconds(300));
        if (quits) {
            // The quit is played at the moment Start reaches the portal, when the dialog would be
            // open. Invoking aboutToQuit by name is needed because it is a private signal, and it
            // informs the listeners without ending the test's event loop.
            connect(m_portal.get(), &FakeScreenCastPortal::called, this, [](const QString &method) {
                if (method == QLatin1String("Start"))
                    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit");
            });
        }
        std::optional<ScreenCastSources::Source> source;
        QString failure;
        // The blocking call must not run in the test's thread, because the scripted portal lives
        // there and needs its event loop to answer. The test keeps processing events until the
        // other thread has finished, and reads source and failure only after that.
        const auto waitOnAnotherThread = [&] {
            // Emptied before each run, so the second wait cannot pass on the text left by the
            // first.
            failure.clear();
            std::unique_ptr<QThread> waiter(QThread::create([&] {
                try {
                    source = sources.sourceForBlocking(ContentFilter::displayExcluding(ShareableDisplay{1, QRectF(0, 0, 1280, 720), 1.0}, {}, {}));
                } catch (const TextError &thrown) {
                    // An exception must not leave the thread's function, so its text is carried
                    // out for the test to compare.
                    failure = thrown.description();
                }
            }));
            waiter->start();
            return waitForSignalUntil(waiter.get(), &QThread::finished, [&] { return waiter->isFinished(); }, 60000);
        };
        QVERIFY(waitOnAnotherThread());
        // With the handler gone, the second wait below can be refused only because the first quit
        // is remembered.
        disconnect(m_portal.get(), &FakeScreenCastPortal::called, this, nullptr);
        QCOMPARE(failure, error);
        QCOMPARE(bool(source), answered);
        if (quits) {
            // Once quitting, a new wait is refused before it asks the portal.
            QVERIFY(waitOnAnotherThread());
            QCOMPARE(failure, error);
            // The one session is that of the first wait; the second never got as far as the
            // portal.
            QCOMPARE(methods().count(QStringLiteral("CreateSession")), 1);
        }
        if (answered)
            return;
        // The session that the dialog starts after all has nobody to take it, and is closed.
        m_portal->sendHeldResponses();
        QTRY_COMPARE(m_portal->closedSessions().size(), 1);
    }

    void windowFoundByTitleAsksForAWindowOfItsApplication()
    {
        // A meeting window named by the window list: no program may pick it by itself, so the
        // desktop's dialog asks for a window, restoring an earlier pick of that application.
        ShareableWindow meeting;
        meeting.windowID = 0x2a00007;
        meeting.title = QStringLiteral("Zoom Meeting");
        meeting.owningApplication = RunningApplication{QStringLiteral("us.zoom.xos"), QStringLiteral("zoom"), 4242};
        const ContentFilter filter = ContentFilter::desktopIndependentWindow(meeting);
        // The key is built from the application and not from the title, so a pick is still found
        // when the next meeting's window is named differently.
        QCOMPARE(ScreenCastSources::tokenKeyOf(filter), QStringLiteral("window/us.zoom.xos"));
        ScreenCastSources sources(address());
        sources.tokens().store(QStringLiteral("window/us.zoom.xos"), QStringLiteral("zoom-before"));
        QVERIFY(awaitTask(sources.sourceFor(filter)));
        const QVariantMap selection = optionsOf(QStringLiteral("SelectSources"));
        QCOMPARE(selection.value(QStringLiteral("types")).toUInt(), uint(ScreenCastCapabilities::window));
        QCOMPARE(selection.value(QStringLiteral("restore_token")).toString(), QStringLiteral("zoom-before"));
        // An application on a display becomes one window of it; a display stays a monitor.
        const ShareableDisplay display{1, QRectF(0, 0, 1280, 720), 1.0};
        const ContentFilter application = ContentFilter::displayIncludingApplications(display, {*meeting.owningApplication}, {});
        // This is the same key as for the window above, so a pick made for either filter restores
        // the other.
        QCOMPARE(ScreenCastSources::tokenKeyOf(application), QStringLiteral("window/us.zoom.xos"));
        QCOMPARE(ScreenCastSources::sourceTypeOf(application), uint32_t(ScreenCastCapabilities::window));
        QCOMPARE(ScreenCastSources::sourceTypeOf(ContentFilter::displayExcluding(display, {}, {})), uint32_t(ScreenCastCapabilities::monitor));
    }

    void captureAccessFollowsThePortal_data()
    {
        // Access depends on the monitor bit: 1 and 3 contain it, 2 does not. In the last row the
        // scripted portal does offer 3, but the content asks a name that nobody owns.
        QTest::addColumn<bool>("portal");
        QTest::addColumn<uint>("sourceTypes");
        QTest::addColumn<bool>("granted");
        QTest::newRow("displays and windows") << true << 3u << true;
        QTest::newRow("displays only") << true << 1u << true;
        QTest::newRow("windows only") << true << 2u << false;
        QTest::newRow("no portal") << false << 3u << false;
    }

    void captureAccessFollowsThePortal()
    {
        QFETCH(bool, portal);
        QFETCH(uint, sourceTypes);
        QFETCH(bool, granted);
        m_portal->setProperties(4, sourceTypes, 7);
        auto windows = std::make_unique<FakeShareableContent>();
        ShareableWindow listed;
        listed.windowID = 7;
        windows->setWindow(listed);
        ScreenCastShareableContent content(std::move(windows),
                                           portal ? address() : PortalAddress{QDBusConnection::sessionBus(), QStringLiteral("app.corvane.NoSuchPortal")});
        QCOMPARE(content.hasScreenCaptureAccess(), granted);
        // The windows come from the wrapped content and not from the portal, so they are listed
        // even where access is denied.
        QCOMPARE(content.current().windows.size(), 1);
    }

    void interactiveScreenshot_data()
    {
        // An outcome of "error" stands for a thrown TextError with any text; otherwise the column
        // holds the expected path. The first row also shows that the URI is decoded, as %20
        // becomes a space.
        QTest::addColumn<uint>("code");
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("taken") << 0u << QStringLiteral("file:///tmp/Screenshot%20from%20now.png") << QStringLiteral("/tmp/Screenshot from now.png");
        QTest::newRow("cancelled") << 1u << QString() << QString();
        QTest::newRow("failed") << 2u << QString() << QStringLiteral("error");
        QTest::newRow("not a local file") << 0u << QStringLiteral("https://example.org/a.png") << QStringLiteral("error");
    }

    void interactiveScreenshot()
    {
        QFETCH(uint, code);
        QFETCH(QString, uri);
        QFETCH(QString, outcome);
        m_portal->script(QStringLiteral("Screenshot"), {code, {{QStringLiteral("uri"), uri}}, false, {}});
        std::optional<QString> taken;
        QString error;
        try {
            taken = awaitTask(ScreenshotPortal::take(address(), true));
        } catch (const TextError &failure) {
            error = failure.description();
        }
        QCOMPARE(optionsOf(QStringLiteral("Screenshot")).value(QStringLiteral("interactive")).toBool(), true);
        // A result without a path is turned into an empty string by value_or, so the cancelled row
        // can share the comparison with the row that takes a screenshot.
        if (outcome == QLatin1String("error"))
            QVERIFY(!error.isEmpty());
        else
            QCOMPARE(taken.value_or(QString()), outcome);
    }
};

QTEST_GUILESS_MAIN(ScreenCastPortalTest)
#include "tst_screencastportal.moc"
