/*
 * Points the crash reporter at local servers through a DSN and checks what it posts and how long
 * its destruction may take. The shared backend runs on the test's thread, and its handler emits a
 * signal that wakes waitForEvents() to count the requests again. Destroying a reporter blocks that
 * thread, so the test that needs answers during shutdown uses a backend with its own thread.
 * init() clears the recorded requests, so each test counts from zero.
 */
#include "LoopbackBackend.h"
#include "SignalWait.h"
#include "platform/reporting/linux/CrashReportDsn.h"
#include "platform/reporting/linux/DsnCrashReporter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// A backend that answers every event late, from a thread of its own: it keeps serving while a
// reporter's destructor holds the test's thread.
class SlowBackendThread
{
public:
    explicit SlowBackendThread(int answerDelayMs)
    {
        m_thread.start();
        // The anchor has to live in the worker thread before the blocking call below: a blocking
        // queued call to an object of the calling thread would deadlock.
        m_anchor.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_anchor,
            [this, answerDelayMs] {
                // Created inside the worker thread, so the backend belongs to it and is served by
                // its event loop. The constructor returns only when this has run, so the port can
                // be read straight afterwards.
                m_backend = new LoopbackBackend;
                m_backend->listen();
                ScriptedReply reply = ScriptedReply::json(200, "{\"id\":\"1\"}");
                reply.pieces.first().delayMs = answerDelayMs;
                m_backend->script("POST", QStringLiteral("/api/42/store/"), reply);
            },
            Qt::BlockingQueuedConnection);
    }

    // The backend is deleted in the thread it lives in. The anchor is also handed back from there,
    // because a QObject can only be pushed away by its own thread. The thread must then have ended
    // before its QThread is destroyed, hence the wait.
    ~SlowBackendThread()
    {
        QThread *const testThread = QThread::currentThread();
        QMetaObject::invokeMethod(
            &m_anchor,
            [this, testThread] {
                delete m_backend;
                m_anchor.moveToThread(testThread);
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    LoopbackBackend &backend() { return *m_backend; }

private:
    QThread m_thread;
    QObject m_anchor;
    LoopbackBackend *m_backend = nullptr;
};

// The last path part is the project number, which puts the events at /api/42/store/, the path the
// backends here answer.
QString dsnFor(quint16 port)
{
    return QStringLiteral("http://0123456789abcdef0123456789abcdef@127.0.0.1:") + QString::number(port) + QStringLiteral("/42");
}

// Sorted, so that a comparison does not depend on the order in which the events arrived. A body
// that is not valid JSON contributes an empty string and is not dropped.
QStringList formattedMessages(const QList<RecordedRequest> &requests)
{
    QStringList messages;
    for (const RecordedRequest &request : requests)
        messages.append(QJsonDocument::fromJson(request.body).object().value(u"message").toObject().value(u"formatted").toString());
    messages.sort();
    return messages;
}

} // namespace

class DsnCrashReporterTest : public QObject
{
    Q_OBJECT

private:
    LoopbackBackend m_backend;
    QTemporaryDir m_reports;

    QString dsn() const { return dsnFor(m_backend.port()); }

    // Waits for at least this many requests; a test that allows no more than that compares the
    // exact number afterwards.
    bool waitForEvents(qsizetype count)
    {
        return waitForSignalUntil(this, &DsnCrashReporterTest::eventArrived, [this, count] { return m_backend.requests().size() >= count; });
    }

signals:
    // Serves only as a wake-up for waitForEvents(), which decides by the number of recorded
    // requests.
    void eventArrived();

private slots:
    void initTestCase()
    {
        QVERIFY(m_backend.listen());
        m_backend.setHandler("POST", QStringLiteral("/api/42/store/"), [this](const RecordedRequest &) {
            emit eventArrived();
            return ScriptedReply::json(200, "{\"id\":\"1\"}");
        });
    }
    void init() { m_backend.clearRequests(); }

    // An empty key marks a DSN that parse() must reject.
    void parsesTheDsn_data()
    {
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("storeUrl");
        QTest::newRow("plain") << "https://abc@errors.example.com/7" << "abc" << "https://errors.example.com/api/7/store/";
        // Only the last path part is the project: /prefix/7/ becomes /prefix/api/7/store/, with
        // the prefix kept and the trailing slash dropped.
        QTest::newRow("with port and path") << "https://abc@host:9000/prefix/7/" << "abc" << "https://host:9000/prefix/api/7/store/";
        QTest::newRow("no key") << "https://errors.example.com/7" << QString() << QString();
        QTest::newRow("no project") << "https://abc@errors.example.com/" << QString() << QString();
        QTest::newRow("empty") << "" << QString() << QString();
        QTest::newRow("other scheme") << "ftp://abc@host/7" << QString() << QString();
    }
    void parsesTheDsn()
    {
        QFETCH(QString, dsn);
        QFETCH(QString, key);
        QFETCH(QString, storeUrl);
        const std::optional<CrashReportDsn> parsed = CrashReportDsn::parse(dsn);
        QCOMPARE(parsed.has_value(), !key.isEmpty());
        if (parsed) {
            QCOMPARE(parsed->publicKey, key);
            QCOMPARE(parsed->storeUrl.toString(), storeUrl);
        }
    }

    void sendsCapturedMessagesInTheBackground()
    {
        // The second value is the report directory. A name that the test never creates keeps crash
        // files from other tests out of this one.
        DsnCrashReporter reporter({dsn(), m_reports.filePath(QStringLiteral("none")), false});
        // The percent signs show that the text is passed on as it is and never treated as a format
        // string.
        reporter.captureMessage(QStringLiteral("startCapture() failed: 100% %s"));
        QVERIFY(waitForEvents(1));
        QCOMPARE(m_backend.requests().size(), 1);
        const RecordedRequest request = m_backend.requests().first();
        QVERIFY(request.header("X-Sentry-Auth").contains("sentry_key=0123456789abcdef0123456789abcdef"));
        const QJsonObject event = QJsonDocument::fromJson(request.body).object();
        QCOMPARE(event.value(u"message").toObject().value(u"formatted").toString(), QStringLiteral("startCapture() failed: 100% %s"));
        QCOMPARE(event.value(u"level").toString(), QStringLiteral("error"));
        QCOMPARE(event.value(u"event_id").toString().size(), 32);
    }

    // Covers two runs: a helper process dies from a signal and leaves a report file, then a
    // reporter started on the same directory has to send that file and remove it.
    void crashReportIsSentAtTheNextStart()
    {
        QProcess helper;
        helper.start(QStringLiteral(CRASH_HELPER_PATH), {m_reports.path()});
        QVERIFY(helper.waitForFinished(20000));
        QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
        const QStringList reports = QDir(m_reports.path()).entryList({QStringLiteral("crash-*.txt")});
        QCOMPARE(reports.size(), 1);

        // Watching begins before the reporter starts, so the removal of the file cannot slip by
        // unnoticed.
        const QFileSystemWatcher reportDirectory({m_reports.path()});
        DsnCrashReporter reporter({dsn(), m_reports.path(), false});
        // This call is what picks up reports from earlier runs; the tests that only capture
        // messages do without it.
        reporter.start();
        QVERIFY(waitForEvents(1));
        QCOMPARE(m_backend.requests().size(), 1);
        const QJsonObject event = QJsonDocument::fromJson(m_backend.requests().first().body).object();
        QVERIFY(event.value(u"message").toObject().value(u"formatted").toString().startsWith(
            u"Crash in an earlier run: Fatal signal 6 (ABRT)"));
        QCOMPARE(event.value(u"level").toString(), QStringLiteral("fatal"));
        // The event's arrival does not yet mean that the file is gone, so its removal is awaited
        // separately.
        QVERIFY(waitForSignalUntil(&reportDirectory, &QFileSystemWatcher::directoryChanged,
                                   [this] { return QDir(m_reports.path()).entryList({QStringLiteral("crash-*.txt")}).isEmpty(); }));
    }

    void messagesQueuedAtShutdownAreSent()
    {
        // The late answers ensure that the reporter is destroyed while its events are still
        // unanswered.
        SlowBackendThread slow(300);
        {
            DsnCrashReporter reporter({dsnFor(slow.backend().port()), m_reports.filePath(QStringLiteral("none")), false});
            for (const char *message : {"first", "second", "third"})
                reporter.captureMessage(QString::fromLatin1(message));
        }
        // No waiting here: the inner scope has ended, so the destructor must already have
        // delivered all three messages.
        QCOMPARE(formattedMessages(slow.backend().requests()),
                 (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));
    }

    void anUnansweredEndpointHoldsShutdownOnlyForTheTimeOut()
    {
        // Takes connections into its backlog and never answers: the test's thread is busy below.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        DsnCrashReporter::Options options{dsnFor(silent.serverPort()), m_reports.filePath(QStringLiteral("none")), false};
        options.shutdownTimeout = 200ms;
        QElapsedTimer shutdown;
        {
            DsnCrashReporter reporter(options);
            reporter.captureMessage(QStringLiteral("never answered"));
            // Started as the last step in the scope, so it measures little besides the destructor.
            shutdown.start();
        }
        // Far below the events' 60 s transfer time-out.
        QCOMPARE_LT(shutdown.elapsed(), 20'000);
    }

    void withoutDsnNothingIsSent()
    {
        {
            DsnCrashReporter reporter({QString(), m_reports.filePath(QStringLiteral("none")), false});
            reporter.captureMessage(QStringLiteral("lost"));
        }
        // Sent after that reporter is gone, whose destruction waits for its events on their way.
        DsnCrashReporter probe({dsn(), m_reports.filePath(QStringLiteral("none")), false});
        // That nothing was sent cannot be awaited directly. Once the probe has arrived, a message
        // sent by the first reporter would be in the list as well.
        probe.captureMessage(QStringLiteral("probe"));
        QVERIFY(waitForEvents(1));
        QCOMPARE(formattedMessages(m_backend.requests()), QStringList{QStringLiteral("probe")});
    }
};

QTEST_GUILESS_MAIN(DsnCrashReporterTest)
#include "tst_dsncrashreporter.moc"
