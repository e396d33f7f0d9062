/*
 * Serves small RSS feeds from a loopback backend and checks what an update check reports for them:
 * a newer build, nothing newer, or a failure with a readable message. The helpers build the feed
 * text, the data rows supply items or whole bodies, and each test awaits the check's task before
 * it reads the result. The updater is told that it runs version 0.1.0 throughout, so every version
 * in the rows is to be read against that number.
 */
#include "AwaitTask.h"
#include "DevelopmentRoutes.h"
#include "LoopbackBackend.h"

#include "platform/desktop/linux/AppcastFeed.h"
#include "platform/desktop/linux/AppcastUpdater.h"

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTest>

namespace {

// The corvane: prefix is declared only by feed(), so an item has to be wrapped there before it is
// parsed. Both placeholders are filled by one arg() call, so a percent sign inside the address is
// not substituted again.
QByteArray item(const QString &version, const QString &url = QStringLiteral("https://example.org/corvane.tar.gz"))
{
    return QStringLiteral("<item><title>Corvane %1</title><corvane:version>%1</corvane:version>"
                          "<description>Notes for %1 &lt;b&gt;plain&lt;/b&gt;</description>"
                          "<enclosure url=\"%2\" type=\"application/gzip\"/></item>")
        .arg(version, url)
        .toUtf8();
}

// Items go in unescaped and in the order given, which lets a row place the newest build anywhere
// in the list.
QByteArray feed(const QByteArray &items)
{
    return "<?xml version=\"1.0\"?><rss version=\"2.0\" xmlns:corvane=\"urn:corvane:appcast\"><channel><title>Corvane</title>"
           + items + "</channel></rss>";
}

} // namespace

class AppcastUpdaterTest : public QObject
{
    Q_OBJECT

private slots:
    void comparesTheNewestItemWithThisBuild_data();
    void comparesTheNewestItemWithThisBuild();
    void failsWithAClearMessage_data();
    void failsWithAClearMessage();
    void unreachableFeedFails();
    void developmentBackendServesBothAnswers();
    void noFeedAddressCannotCheck();
};

// The offered column stays empty where no update is expected, because the test reads it only when
// isNewer is true.
void AppcastUpdaterTest::comparesTheNewestItemWithThisBuild_data()
{
    QTest::addColumn<QByteArray>("items");
    QTest::addColumn<bool>("isNewer");
    QTest::addColumn<QString>("offered");
    QTest::newRow("newer") << item("0.2.0") << true << "0.2.0";
    QTest::newRow("equal") << item("0.1.0") << false << QString();
    QTest::newRow("older") << item("0.0.9") << false << QString();
    // Compared as text, 0.9.0 would beat 0.10.0 because '9' sorts after '1'; as numbers, 10 beats
    // 9. The newest item stands in the middle, so taking simply the first or the last one fails
    // too.
    QTest::newRow("numeric, not textual") << (item("0.9.0") + item("0.10.0") + item("0.2.0")) << true << "0.10.0";
    // An address the browser must not be handed is no build to offer.
    QTest::newRow("newest without a web address") << (item("0.3.0", "file:///etc/passwd") + item("0.2.0")) << true << "0.2.0";
    // The missing third part must not make 0.1 rank above the running 0.1.0.
    QTest::newRow("same version, longer text") << item("0.1") << false << QString();
}

void AppcastUpdaterTest::comparesTheNewestItemWithThisBuild()
{
    QFETCH(QByteArray, items);
    QFETCH(bool, isNewer);
    QFETCH(QString, offered);
    LoopbackBackend backend;
    QVERIFY(backend.listen());
    backend.script("GET", QStringLiteral("/appcast.xml"), ScriptedReply::text(200, feed(items), "application/rss+xml"));
    QNetworkAccessManager manager;
    AppcastUpdater updater(manager, backend.url(QStringLiteral("/appcast.xml")), QStringLiteral("0.1.0"));

    const UpdateCheckResult result = awaitTask(updater.checkForUpdates());
    QCOMPARE(result.outcome, isNewer ? UpdateCheckResult::Outcome::updateAvailable : UpdateCheckResult::Outcome::upToDate);
    if (isNewer) {
        // QVERIFY leaves the test when it fails, so the lines below dereference the update only
        // when there is one.
        QVERIFY(result.update);
        QCOMPARE(result.update->version, offered);
        // The feed carries the tag as &lt;b&gt;, so the notes must come back decoded exactly once,
        // with the tag as plain characters.
        QCOMPARE(result.update->releaseNotes, QStringLiteral("Notes for %1 <b>plain</b>").arg(offered));
        QCOMPARE(result.update->downloadUrl.scheme(), QStringLiteral("https"));
    }
    QVERIFY(updater.canCheckForUpdates());
}

// The message column holds a fragment that the error text must contain, not the whole text.
void AppcastUpdaterTest::failsWithAClearMessage_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::newRow("malformed") << 200 << QByteArray("<rss><channel><item><title>x</channel>") << "could not be read";
    QTest::newRow("not a feed") << 200 << QByteArray("{\"version\": \"9.0.0\"}") << "not an RSS document";
    // The first item has no version and the second has an address that is not a web address. With
    // both discarded the feed is well formed but empty of builds, which must count as a failure
    // and not as being up to date.
    QTest::newRow("no usable builds") << 200 << feed(item("", "https://example.org/x") + item("2.0.0", "javascript:alert(1)"))
                                      << "lists no builds";
    QTest::newRow("server error") << 500 << QByteArray("broken") << "could not be loaded";
    QTest::newRow("missing") << 404 << QByteArray() << "could not be loaded";
    // The padding alone is as long as the limit, so the markup that feed() puts around it takes
    // the body over.
    QTest::newRow("larger than any feed") << 200 << feed(QByteArray(AppcastUpdater::maximumFeedBytes, ' ')) << "too large";
}

void AppcastUpdaterTest::failsWithAClearMessage()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    LoopbackBackend backend;
    QVERIFY(backend.listen());
    backend.script("GET", QStringLiteral("/appcast.xml"), ScriptedReply::text(status, body));
    QNetworkAccessManager manager;
    AppcastUpdater updater(manager, backend.url(QStringLiteral("/appcast.xml")), QStringLiteral("0.1.0"));

    const UpdateCheckResult result = awaitTask(updater.checkForUpdates());
    QCOMPARE(result.outcome, UpdateCheckResult::Outcome::failed);
    QVERIFY2(result.errorText.contains(message), qPrintable(result.errorText));
    QVERIFY(!result.update);
}

void AppcastUpdaterTest::unreachableFeedFails()
{
    // A port that was free a moment ago: nothing listens there.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    // Closing the probe before the check frees the port number the system picked, so the
    // connection is refused at once.
    probe.close();
    QNetworkAccessManager manager;
    AppcastUpdater updater(manager, QUrl(QStringLiteral("http://127.0.0.1:%1/appcast.xml").arg(port)), QStringLiteral("0.1.0"));

    const UpdateCheckResult result = awaitTask(updater.checkForUpdates());
    QCOMPARE(result.outcome, UpdateCheckResult::Outcome::failed);
    QVERIFY2(result.errorText.startsWith(QStringLiteral("The update feed could not be loaded")), qPrintable(result.errorText));
}

void AppcastUpdaterTest::developmentBackendServesBothAnswers()
{
    LoopbackBackend backend;
    QVERIFY(backend.listen());
    const DevelopmentRoutes routes(backend, {});
    QNetworkAccessManager manager;

    AppcastUpdater current(manager, backend.url(QStringLiteral("/appcast.xml")), QStringLiteral("0.1.0"));
    QCOMPARE(awaitTask(current.checkForUpdates()).outcome, UpdateCheckResult::Outcome::upToDate);

    // The version to offer travels in the query of the feed address; the running version stays
    // 0.1.0, so only the address separates this case from the one above.
    AppcastUpdater behind(manager, backend.url(QStringLiteral("/appcast.xml?version=1.2.0")), QStringLiteral("0.1.0"));
    const UpdateCheckResult result = awaitTask(behind.checkForUpdates());
    QCOMPARE(result.outcome, UpdateCheckResult::Outcome::updateAvailable);
    QCOMPARE(result.update->version, QStringLiteral("1.2.0"));
    QCOMPARE(result.update->downloadUrl, backend.url(QStringLiteral("/downloads/corvane-1.2.0.tar.gz")));
}

void AppcastUpdaterTest::noFeedAddressCannotCheck()
{
    QNetworkAccessManager manager;
    AppcastUpdater updater(manager, QUrl(), QStringLiteral("0.1.0"));
    QVERIFY(!updater.canCheckForUpdates());
    // Calling the check anyway must still finish its task with a failure, or awaitTask() would
    // have nothing to return.
    QCOMPARE(awaitTask(updater.checkForUpdates()).outcome, UpdateCheckResult::Outcome::failed);
}

QTEST_GUILESS_MAIN(AppcastUpdaterTest)
#include "tst_appcastupdater.moc"
