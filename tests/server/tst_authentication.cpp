/*
 * Tests how an account link becomes a stored access token and how that token is read back, against
 * the loopback backend and fakes for the desktop. Links enter in three ways: straight through
 * postAuth(), as a pending URL in the settings that the next token read or linkAccount() uses up,
 * and as a browser callback to handleCorvaneAuthURL(), which is accepted only while a link is
 * pending. Each test and each data row gets a new environment with an empty keychain. Some alerts
 * are only queued, so the tests let the event loop run before they count them.
 */
#include "ServerTestEnvironment.h"

#include "diagnostics/CorvaneUnauthenticatedError.h"
#include "server/AccountLinkText.h"
#include "server/Authentication.h"
#include "server/ServerAPI.h"

#include <QLoggingCategory>

namespace {

// A Qt message handler is a plain function without a context argument, so its lines go to a
// global. It is not emptied between tests: those that read it clear it first.
QStringList logged;

// While this is installed, messages are collected and not printed. Type and category are dropped,
// only the text counts.
void recordLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    logged.append(message);
}

} // namespace

class AuthenticationTest : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so that cleanup() can end one environment before init() builds the next.
    // Assigning over a live one would construct the new environment, with its service
    // installations, before destroying the old.
    std::unique_ptr<ServerTestEnvironment> env;

    // A missing item gives a null text, so tests that must tell missing from empty look at items()
    // themselves.
    QString storedToken() { return env->keychain.items().value(Authentication::accessTokenKey); }

    // Returns all alerts since init(), not just the new ones, so a prompt shown earlier is still
    // at index 0.
    QList<AlertContent> alertsAfterEventLoop()
    {
        QCoreApplication::processEvents();
        // The second pass is for work that the first one only queued.
        QCoreApplication::processEvents();
        return env->alertPresenter.presentedAlerts();
    }

private slots:
    void init()
    {
        env = std::make_unique<ServerTestEnvironment>();
        // The environment starts with token-1 stored. These tests start unlinked and insert a
        // token where they need one.
        env->keychain.items().clear();
    }
    void cleanup()
    {
        // A failed check returns from the test at once, before it can take its handler out, so the
        // handler and the filter rules are reset here as well.
        qInstallMessageHandler(nullptr);
        QLoggingCategory::setFilterRules(QString());
        alertsAfterEventLoop(); // the alerts this test left queued go to its own presenter
        env.reset();
    }

    void callbackChecks_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("failure"); // empty: success
        QTest::addColumn<QByteArray>("sentTarget");
        QTest::newRow("letters only") << "corvane://auth?retrievalToken=abcXYZ" << QString()
                                      << QByteArray("/api/auth?retrievalToken=abcXYZ");
        // The token decodes to "a+b c&d" and must be encoded again on the way out. A bare & would
        // end the item, and a bare + may be read as a space.
        QTest::newRow("needs encoding") << "corvane://auth?retrievalToken=a%2Bb%20c%26d" << QString()
                                        << QByteArray("/api/auth?retrievalToken=a%2Bb%20c%26d");
        // Hyphen, dot, underscore and tilde need no encoding in a URL and must go out as they are.
        QTest::newRow("unreserved kept") << "corvane://auth?retrievalToken=A-z.0_9~" << QString()
                                         << QByteArray("/api/auth?retrievalToken=A-z.0_9~");
        QTest::newRow("first of two") << "corvane://auth?retrievalToken=one&retrievalToken=two" << QString()
                                      << QByteArray("/api/auth?retrievalToken=one");
        QTest::newRow("other scheme") << "https://auth?retrievalToken=a" << "Expected corvane:// URL" << QByteArray();
        QTest::newRow("no query") << "corvane://auth" << "Invalid URL or missing query param" << QByteArray();
        // There is a query here but no host, which gives the same message as a missing query. A
        // host that is present but wrong is named in the message, as in the next row.
        QTest::newRow("no host") << "corvane:?retrievalToken=a" << "Invalid URL or missing query param" << QByteArray();
        QTest::newRow("other host") << "corvane://evil?retrievalToken=a" << "Invalid host evil" << QByteArray();
        QTest::newRow("no token item") << "corvane://auth?other=1" << "Missing retrievalToken query param" << QByteArray();
        // A name without "=" and a value counts as no token at all.
        QTest::newRow("item without value") << "corvane://auth?retrievalToken" << "Missing retrievalToken query param"
                                            << QByteArray();
    }
    void callbackChecks()
    {
        QFETCH(QString, url);
        QFETCH(QString, failure);
        QFETCH(QByteArray, sentTarget);
        const Outcome outcome = awaitTask(Authentication::postAuth(QUrl(url)));
        // A successful outcome has an empty failure text, so this one comparison covers both kinds
        // of row.
        QCOMPARE(outcome.failureText(), failure);

        const QList<RecordedRequest> requests = env->backend.requests();
        // A URL that fails the checks must be turned down before anything is sent.
        QCOMPARE(requests.size(), sentTarget.isEmpty() ? 0 : 1);
        if (!sentTarget.isEmpty()) {
            QCOMPARE(requests[0].method, QByteArray("POST"));
            // The raw request target is compared, so a difference in the encoding alone fails the
            // test.
            QCOMPARE(requests[0].target, sentTarget);
            QVERIFY(requests[0].hasHeader("x-api-key"));
            QCOMPARE(requests[0].header("content-type"), QByteArray("application/json"));
            QVERIFY(!requests[0].hasHeader("x-corvane-auth"));
            QVERIFY(requests[0].body.isEmpty());
            // The development routes put "dev-" before the token they received. The exact value is
            // left to other tests.
            QVERIFY(storedToken().startsWith(u"dev-"));
        } else {
            QVERIFY(env->keychain.items().isEmpty());
        }
    }

    void accessTokenFromSetCookie_data()
    {
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("failurePrefix");
        const auto cookie = [](const QByteArray &value) { return ScriptedReply::text(200, "{}").withHeader("Set-Cookie", value); };
        QTest::newRow("with attributes") << cookie("accessToken=tok123; Path=/; HttpOnly") << "tok123" << QString();
        QTest::newRow("last in text") << cookie("session=1; accessToken=tok123") << "tok123" << QString();
        // The name is matched anywhere in the header text: "xaccessToken=inner; Path=/" gives
        // "inner", which ends at the semicolon.
        QTest::newRow("no boundary needed") << cookie("xaccessToken=inner; Path=/") << "inner" << QString();
        // The response has two Set-Cookie headers and the token is in the second, so looking at
        // one header is not enough.
        QTest::newRow("second cookie header")
            << cookie("session=1").withHeader("Set-Cookie", "accessToken=tok9; Secure") << "tok9" << QString();
        // The 2 bytes are the body "{}". The cookie's value s3cr3t must stay out of the message,
        // which is checked below.
        QTest::newRow("no token cookie")
            << cookie("session=s3cr3t; Path=/") << QString() << "Failed to find accessToken for authentication data=2 bytes response=";
        QTest::newRow("no Set-Cookie") << ScriptedReply::text(200, "{}") << QString()
                                       << "Expected Set-Cookie in response from POST /api/auth, got ";
        // During the exchange a 401 is an ordinary failure with a status text.
        QTest::newRow("401 is a status text") << ScriptedReply::text(401, "no") << QString()
                                              << "Expected 200 response code from POST /api/auth, received 401";
    }
    void accessTokenFromSetCookie()
    {
        QFETCH(ScriptedReply, reply);
        QFETCH(QString, token);
        QFETCH(QString, failurePrefix);
        // An older token shows both effects: a successful exchange replaces it and a failed one
        // leaves it in place.
        env->keychain.items().insert(Authentication::accessTokenKey, QStringLiteral("old"));
        // The scripted reply takes the place of the development route's answer for this path.
        env->backend.script("POST", QStringLiteral("/api/auth"), reply);

        const Outcome outcome = awaitTask(Authentication::postAuth(QUrl(QStringLiteral("corvane://auth?retrievalToken=r"))));
        // Each text starts with an empty prefix, so for the success rows this check says nothing
        // and the comparison of isSuccess() below decides.
        QVERIFY2(outcome.failureText().startsWith(failurePrefix), qPrintable(outcome.failureText()));
        QVERIFY(!outcome.failureText().contains(u"s3cr3t") && !outcome.failureText().contains(u"retrievalToken=r"));
        QCOMPARE(outcome.isSuccess(), failurePrefix.isEmpty());
        // An empty token column means that the old token must have survived.
        QCOMPARE(storedToken(), token.isEmpty() ? QStringLiteral("old") : token);
    }

    void keychainThatRefusesTheTokenFailsTheLink()
    {
        // Only the keychain refuses. The backend would still hand out a token, so the failure must
        // come from storing it.
        env->keychain.setAvailable(false);
        const Outcome outcome = awaitTask(Authentication::postAuth(QUrl(QStringLiteral("corvane://auth?retrievalToken=r"))));
        QVERIFY(outcome.failureText().startsWith(u"Could not store CorvaneAccessToken in the keychain"));
    }

    void accessTokenWithoutItemIsUnauthenticated()
    {
        bool unauthenticated = false;
        try {
            awaitTask(Authentication::accessToken());
        } catch (const CorvaneUnauthenticatedError &) {
            unauthenticated = true;
        }
        QVERIFY(unauthenticated);
    }

    // A locked keychain or a dismissed unlock prompt must not read as "not linked": the chat would
    // delete the token and link again.
    void keychainThatCannotBeReadIsAnErrorNotUnauthenticated()
    {
        env->keychain.items().insert(Authentication::accessTokenKey, QStringLiteral("kept"));
        env->keychain.setAvailable(false);
        bool unauthenticated = false;
        QString text;
        try {
            // A server call that needs the token stands in for the chat: the keychain's error must
            // come through it unchanged.
            awaitTask(ServerAPI::getIntegrationSpecs());
        } catch (const CorvaneUnauthenticatedError &) {
            unauthenticated = true;
        } catch (const std::exception &error) {
            text = describeError(error);
        }
        QVERIFY(!unauthenticated);
        QCOMPARE(text, QStringLiteral("Could not read CorvaneAccessToken from the keychain: no keychain"));
        // Without a readable token no request may go out.
        QVERIFY(env->backend.requests().isEmpty());
        // items() reaches the fake's contents directly, even while the keychain is set to
        // unavailable.
        QCOMPARE(env->keychain.items().value(Authentication::accessTokenKey), QStringLiteral("kept"));
    }

    void pendingLinkUrlRunsBeforeEveryTokenRead()
    {
        env->keychain.items().insert(Authentication::accessTokenKey, QStringLiteral("old"));
        env->defaults.setString(Authentication::linkUrlKey, QStringLiteral("corvane://auth?retrievalToken=fresh"));
        // The read first exchanges the pending link, so it returns dev-fresh and not the stored
        // "old".
        QCOMPARE(awaitTask(Authentication::accessToken()), QStringLiteral("dev-fresh"));
        // The URL is used up, so the next read does not exchange it a second time.
        QCOMPARE(env->defaults.string(Authentication::linkUrlKey), std::nullopt);

        env->defaults.setString(Authentication::linkUrlKey, QStringLiteral("https://elsewhere?retrievalToken=x"));
        // A pending link that fails does not fail the read: the token stored before is still
        // returned, and the failure only shows in the report and the alert.
        QCOMPARE(awaitTask(Authentication::accessToken()), QStringLiteral("dev-fresh"));
        // A link that failed is removed too, otherwise it would be reported again at each read.
        QCOMPARE(env->defaults.string(Authentication::linkUrlKey), std::nullopt);
        QCOMPARE(env->crashReporter.capturedMessages(),
                 QStringList{QStringLiteral("handleCorvaneAuthURL(_:) failed to authenticate Expected corvane:// URL")});
        const QList<AlertContent> alerts = alertsAfterEventLoop();
        QCOMPARE(alerts.size(), 2); // the first link's confirmation, then the error
        QCOMPARE(alerts[0].messageText, QStringLiteral("Account linked successfully"));
        QCOMPARE(alerts[1].messageText, QStringLiteral("Error"));
    }

    void linkAccountUsesPendingLinkUrlAndMasksIt_data()
    {
        QTest::addColumn<QString>("linkUrl");
        QTest::addColumn<QString>("logged");
        QTest::newRow("plain name") << QStringLiteral("corvane://auth?retrievalToken=secret42")
                                    << QStringLiteral("Authenticating using CorvaneLinkURL: corvane://auth?retrievalToken=<masked>");
        // %54 is an encoded T, so this name decodes to retrievalToken and the exchange accepts it.
        // The mask must recognize it as well, yet leave its spelling as it was.
        QTest::newRow("percent-encoded name") << QStringLiteral("corvane://auth?retrieval%54oken=secret42")
                                              << QStringLiteral("Authenticating using CorvaneLinkURL: corvane://auth?retrieval%54oken=<masked>");
    }
    void linkAccountUsesPendingLinkUrlAndMasksIt()
    {
        QFETCH(QString, linkUrl);
        // This local hides the global of the same name, which is why the list is written ::logged
        // below.
        QFETCH(QString, logged);
        ::logged.clear();
        // Info messages may be filtered out by default, and the lines checked here must reach the
        // handler.
        QLoggingCategory::setFilterRules(QStringLiteral("*.info=true"));
        qInstallMessageHandler(recordLog);
        env->defaults.setString(Authentication::linkUrlKey, linkUrl);
        // The spy must exist before linkAccount() starts, or a change made early would be missed.
        QSignalSpy defaultsChanged(&env->defaults, &FakeUserDefaults::changed);
        Authentication::linkAccount();
        // linkAccount() does not wait for the exchange, so the removal of the URL serves as the
        // sign that it is done. The signal tells of other changes too, so the key is looked up
        // again after each one.
        while (env->defaults.string(Authentication::linkUrlKey))
            QVERIFY(defaultsChanged.wait(30'000));
        qInstallMessageHandler(nullptr);

        QCOMPARE(storedToken(), QStringLiteral("dev-secret42"));
        // contains() on a list compares whole entries, so the masked line must match exactly. The
        // loop below searches inside each line.
        QVERIFY(::logged.contains(logged));
        QVERIFY(::logged.contains(QStringLiteral("Authentication successful")));
        for (const QString &line : std::as_const(::logged))
            QVERIFY2(!line.contains(u"secret42"), qPrintable(line));
        // A pending link URL makes the browser unnecessary.
        QVERIFY(env->urlOpener.openedUrls().isEmpty());
    }

    void maskingCoversEveryItemTheExchangeWouldRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");
        // Both values are masked although the exchange sends only the first, and the mask stops at
        // the fragment.
        QTest::newRow("two items and a fragment") << QStringLiteral("corvane://auth?retrievalToken=one&retrievalToken=two#f")
                                                  << QStringLiteral("corvane://auth?retrievalToken=<masked>&retrievalToken=<masked>#f");
        // The "&x=tath" before the question mark belongs to the path and must not be taken for a
        // query item.
        QTest::newRow("query after a path item") << QStringLiteral("corvane://auth/B&x=tath?retrievalToken=secret")
                                                 << QStringLiteral("corvane://auth/B&x=tath?retrievalToken=<masked>");
        QTest::newRow("encoded name, other items kept") << QStringLiteral("corvane://auth?a=1&retrieval%54oken=secret&b=2")
                                                        << QStringLiteral("corvane://auth?a=1&retrieval%54oken=<masked>&b=2");
        // The space in the host keeps this from being a valid URL, so the masking has to work on
        // plain text.
        QTest::newRow("in an error text") << QStringLiteral("Invalid url http://exa mple/api/auth?retrievalToken=secret")
                                          << QStringLiteral("Invalid url http://exa mple/api/auth?retrievalToken=<masked>");
    }
    void maskingCoversEveryItemTheExchangeWouldRead()
    {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        QCOMPARE(AccountLinkText::maskedRetrievalToken(text), masked);
    }

    // A base address that does not join into a URL: the failure is reported, the token masked.
    void invalidExchangeAddressIsReportedMasked_data()
    {
        QTest::addColumn<QString>("serverHost");
        QTest::newRow("space in the host") << QStringLiteral("http://exa mple");
        // Here the message becomes "Invalid url /api/auth?retrievalToken=<masked>".
        QTest::newRow("empty") << QString();
    }
    void invalidExchangeAddressIsReportedMasked()
    {
        QFETCH(QString, serverHost);
        ::logged.clear();
        qInstallMessageHandler(recordLog);
        env->defaults.setString(ServiceSettings::serverHostKey, serverHost);
        const QString expected = QStringLiteral("Invalid url ") + serverHost + QStringLiteral("/api/auth?retrievalToken=<masked>");
        // Called directly, postAuth() only returns the failure. The single report expected below
        // comes from the second attempt.
        QCOMPARE(awaitTask(Authentication::postAuth(QUrl(QStringLiteral("corvane://auth?retrievalToken=secret42")))).failureText(),
                 expected);

        env->defaults.setString(Authentication::linkUrlKey, QStringLiteral("corvane://auth?retrievalToken=secret42"));
        // The keychain is empty and the pending link fails, so there is no token to return and the
        // read throws.
        QVERIFY(!thrownText([] { awaitTask(Authentication::accessToken()); }).isEmpty());
        const QList<AlertContent> alerts = alertsAfterEventLoop();
        qInstallMessageHandler(nullptr);
        const QString reported = QStringLiteral("handleCorvaneAuthURL(_:) failed to authenticate ") + expected;
        // Exactly one message, though the link failed twice: reporting is up to the caller of
        // postAuth().
        QCOMPARE(env->crashReporter.capturedMessages(), QStringList{reported});
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts[0].informativeText, reported);
        for (const QString &line : std::as_const(::logged))
            QVERIFY2(!line.contains(u"secret42"), qPrintable(line));
        QVERIFY(env->backend.requests().isEmpty());
    }

    void linkPromptOpensTheLinkPageThenAcceptsTheCallback()
    {
        // Answers are button indexes, and 0 is the prompt's only button, "Connect account".
        env->alertPresenter.setAnswer(0);
        Authentication::linkAccount();
        // The prompt is there as soon as linkAccount() returns, without a turn of the event loop.
        QCOMPARE(env->alertPresenter.presentedAlerts().size(), 1);
        const AlertContent prompt = env->alertPresenter.presentedAlerts().first();
        QCOMPARE(prompt.messageText, QStringLiteral("Connect your Corvane account"));
        QCOMPARE(prompt.informativeText, QStringLiteral("Sign in or create a Corvane account and connect it to this app to continue"));
        QCOMPARE(prompt.buttons, QStringList{QStringLiteral("Connect account")});
        QCOMPARE(env->urlOpener.openedUrls(), QList<QUrl>{env->backend.url(QStringLiteral("/link"))});

        // Accepted because the answer to the prompt made a link pending. Without that, the same
        // call is refused, as a later test shows.
        awaitTask(Authentication::handleCorvaneAuthURL(QUrl(QStringLiteral("corvane://auth?retrievalToken=ok"))));
        QCOMPARE(storedToken(), QStringLiteral("dev-ok"));
        const QList<AlertContent> alerts = alertsAfterEventLoop();
        // The prompt is still counted, so the confirmation is at index 1.
        QCOMPARE(alerts.size(), 2);
        QCOMPARE(alerts[1].messageText, QStringLiteral("Account linked successfully"));
        QCOMPARE(alerts[1].informativeText, QStringLiteral("Your Corvane account has been successfully linked"));
        QCOMPARE(alerts[1].buttons, QStringList{QStringLiteral("OK")});
        // A completed link uses up the permission, and a further callback would have to be asked
        // for again.
        QVERIFY(!Authentication::isBrowserLinkPending());
    }

    void failedCallbackIsReportedWithAnAlert()
    {
        env->alertPresenter.setAnswer(0);
        Authentication::linkAccount();
        awaitTask(Authentication::handleCorvaneAuthURL(QUrl(QStringLiteral("corvane://nope?retrievalToken=a"))));
        QCOMPARE(env->crashReporter.capturedMessages(),
                 QStringList{QStringLiteral("handleCorvaneAuthURL(_:) failed to authenticate Invalid host nope")});
        const QList<AlertContent> alerts = alertsAfterEventLoop();
        QCOMPARE(alerts.size(), 2);
        QCOMPARE(alerts[1].informativeText, QStringLiteral("handleCorvaneAuthURL(_:) failed to authenticate Invalid host nope"));
        QVERIFY(Authentication::isBrowserLinkPending()); // the user may still finish the link
        // No second linkAccount() is needed: the failed callback left the link pending.
        awaitTask(Authentication::handleCorvaneAuthURL(QUrl(QStringLiteral("corvane://auth?retrievalToken=b"))));
        QCOMPARE(storedToken(), QStringLiteral("dev-b"));
    }

    // Refused, and the user is told why and offered the link that does connect the account.
    void callbackNoLinkAskedForIsRefusedAndExplained_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("linkPageOpened");
        QTest::newRow("connect account") << 0 << true;
        QTest::newRow("cancel") << 1 << false;
        QTest::newRow("closed") << int(AlertPresenter::noAnswer) << false;
    }
    void callbackNoLinkAskedForIsRefusedAndExplained()
    {
        QFETCH(int, answer);
        QFETCH(bool, linkPageOpened);
        env->alertPresenter.setAnswer(answer);
        // Nothing called linkAccount() before, so no link is pending and the callback must be
        // refused before any request or storing.
        awaitTask(Authentication::handleCorvaneAuthURL(QUrl(QStringLiteral("corvane://auth?retrievalToken=attacker"))));
        QVERIFY(env->backend.requests().isEmpty());
        QVERIFY(env->keychain.items().isEmpty());
        QCOMPARE(env->crashReporter.capturedMessages().size(), 1);
        // The refusal is reported, but without the token from the URL.
        QVERIFY(!env->crashReporter.capturedMessages().first().contains(u"attacker"));

        // The alert and its answer are handled in the event loop, so the checks of the opened page
        // and the pending link must come after this call.
        const QList<AlertContent> alerts = alertsAfterEventLoop();
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts[0].messageText, QStringLiteral("This link was not started from Corvane"));
        QVERIFY(alerts[0].informativeText.contains(u"choose Connect account"));
        QVERIFY(!alerts[0].informativeText.contains(u"attacker"));
        QCOMPARE(alerts[0].buttons, (QStringList{QStringLiteral("Connect account"), QStringLiteral("Cancel")}));
        QCOMPARE(alerts[0].style, AlertContent::Style::Informational);
        QCOMPARE(env->urlOpener.openedUrls(),
                 linkPageOpened ? QList<QUrl>{QUrl(env->backend.baseAddress() + QStringLiteral("/link"))} : QList<QUrl>());
        // Only "Connect account" makes a link pending. Cancelling or closing the alert leaves
        // later callbacks refused.
        QCOMPARE(Authentication::isBrowserLinkPending(), linkPageOpened);
        if (linkPageOpened) { // the link the user started now goes through
            awaitTask(Authentication::handleCorvaneAuthURL(QUrl(QStringLiteral("corvane://auth?retrievalToken=b"))));
            QCOMPARE(storedToken(), QStringLiteral("dev-b"));
        }
    }

    void promptDismissedOpensNothing()
    {
        // The prompt has a single button with index 0, so 1 stands for an answer other than
        // connecting.
        env->alertPresenter.setAnswer(1);
        Authentication::linkAccount();
        QVERIFY(env->urlOpener.openedUrls().isEmpty());
        QVERIFY(!Authentication::isBrowserLinkPending());
    }
};

QTEST_GUILESS_MAIN(AuthenticationTest)
#include "tst_authentication.moc"
