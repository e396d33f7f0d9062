/*
 * Checks Log from the written entry to the alert. Most tests catch entries with a message handler
 * that init() installs; the one on environment rules starts a probe process instead and reads its
 * standard error. The report tests install a fake crash reporter or alert presenter and let the
 * event loop turn, because alerts are posted to the GUI thread and not shown within the call.
 * Handler and filter rules apply to the whole process, so cleanup() resets both after each test.
 */
#include "BuildConfig.h"
#include "diagnostics/AlertManager.h"
#include "diagnostics/AlertText.h"
#include "diagnostics/Log.h"
#include "base/PlatformService.h"
#include "platform/reporting/fake/FakeAlertPresenter.h"
#include "platform/reporting/fake/FakeCrashReporter.h"

#include <QEventLoop>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

struct LoggedEntry
{
    QtMsgType type;
    QString category;
    QString message;
};

// Global because Qt's message handler is a plain function that can't carry a pointer to the test.
// There is no lock: a test that logs from another thread must wait for that thread before it reads
// or ends.
QList<LoggedEntry> loggedEntries;

void recordEntry(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The category is copied into a QString, since the context's pointer need not outlive the
    // call.
    loggedEntries.append({type, QString::fromUtf8(context.category), message});
}

// Log puts the application's id and a dot in front of the caller's category. Given "*", this
// yields the pattern that matches the application's categories.
QString categoryFor(const char *category)
{
    return QString::fromLatin1(BuildConfig::applicationId) + u'.' + QLatin1String(category);
}

} // namespace

class LogTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        loggedEntries.clear();
        // Qt hands back the handler that was active before, which cleanup() needs in order to
        // restore it.
        m_previousHandler = qInstallMessageHandler(recordEntry);
    }

    void cleanup()
    {
        qInstallMessageHandler(m_previousHandler);
        // An empty string drops the rules a test has set; left in place, they would decide which
        // entries the next test sees.
        QLoggingCategory::setFilterRules(QString());
    }

    void writesEachLevelToTheCallersCategory_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("expectedType");
        QTest::newRow("error") << int(Log::Level::Error) << int(QtCriticalMsg);
        QTest::newRow("info") << int(Log::Level::Info) << int(QtInfoMsg);
        QTest::newRow("debug") << int(Log::Level::Debug) << int(QtDebugMsg);
    }

    void writesEachLevelToTheCallersCategory()
    {
        QFETCH(int, level);
        QFETCH(int, expectedType);
        // Turns on debug and info so that the levels under test aren't filtered out. Errors are
        // written as critical messages, which need no rule.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true\n*.info=true"));

        // The percent signs must arrive unchanged. If the message were used as a format string,
        // "%s" and "%n" would read arguments that don't exist.
        Log::write(QStringLiteral("startCapture() failed: 100% %s %d %n"), QStringLiteral("ScreenRecorder"),
                   Log::Level(level));

        QCOMPARE(loggedEntries.size(), 1);
        QCOMPARE(int(loggedEntries[0].type), expectedType);
        QCOMPARE(loggedEntries[0].category, categoryFor("ScreenRecorder"));
        QCOMPARE(loggedEntries[0].message, QStringLiteral("startCapture() failed: 100% %s %d %n"));
    }

    void shortHandsUseTheirLevel()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true\n*.info=true"));
        Log::error(QStringLiteral("e"), QStringLiteral("A"));
        Log::info(QStringLiteral("i"), QStringLiteral("B"));
        Log::debug(QStringLiteral("d"), QStringLiteral("C"));

        QCOMPARE(loggedEntries.size(), 3);
        QCOMPARE(loggedEntries[0].type, QtCriticalMsg);
        QCOMPARE(loggedEntries[1].type, QtInfoMsg);
        QCOMPARE(loggedEntries[1].category, categoryFor("B"));
        QCOMPARE(loggedEntries[2].type, QtDebugMsg);
        QCOMPARE(loggedEntries[2].message, QStringLiteral("d"));
    }

    void debugIsOffUnlessARuleTurnsItOn()
    {
        // The rule names one category in full, so "Quiet" keeps its defaults: debug off, info on.
        // Of the three entries, two remain.
        QLoggingCategory::setFilterRules(categoryFor("Loud") + QStringLiteral(".debug=true"));
        Log::debug(QStringLiteral("hidden"), QStringLiteral("Quiet"));
        Log::debug(QStringLiteral("shown"), QStringLiteral("Loud"));
        Log::info(QStringLiteral("info"), QStringLiteral("Quiet"));

        QCOMPARE(loggedEntries.size(), 2);
        QCOMPARE(loggedEntries[0].message, QStringLiteral("shown"));
        QCOMPARE(loggedEntries[1].message, QStringLiteral("info"));
    }

    // Request bodies are logged at debug level: a process writes them only when asked to.
    void loggingRulesOfTheEnvironmentDecideOnDebug_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<QStringList>("expectedLines");
        // Has the form set by QT_MESSAGE_PATTERN in the test: type, category and message,
        // separated by bars.
        const QString debugLine = QStringLiteral("debug|") + categoryFor("ServerAPI") + QStringLiteral("|debug probe");
        const QString infoLine = QStringLiteral("info|") + categoryFor("ServerAPI") + QStringLiteral("|info probe");
        QTest::newRow("no rules") << QString() << QStringList{infoLine};
        QTest::newRow("the application's debug") << categoryFor("*") + QStringLiteral(".debug=true") << QStringList{debugLine, infoLine};
        QTest::newRow("every debug") << QStringLiteral("*.debug=true") << QStringList{debugLine, infoLine};
        // A rule for one category must not switch on the debug entries of another.
        QTest::newRow("another category's debug") << categoryFor("Authentication") + QStringLiteral(".debug=true")
                                                  << QStringList{infoLine};
        // Leaves nothing to write, as debug is off by default and info is turned off here.
        QTest::newRow("info off") << categoryFor("*") + QStringLiteral(".info=false") << QStringList();
    }

    void loggingRulesOfTheEnvironmentDecideOnDebug()
    {
        QFETCH(QString, rules);
        QFETCH(QStringList, expectedLines);
        const QTemporaryDir configHome;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Rules inherited from the shell that runs the tests would change the outcome, so both
        // variables are taken out first.
        environment.remove(QStringLiteral("QT_LOGGING_RULES"));
        environment.remove(QStringLiteral("QT_LOGGING_CONF"));
        // For an empty rule the variable stays unset, which tests the defaults and not an empty
        // setting.
        if (!rules.isEmpty())
            environment.insert(QStringLiteral("QT_LOGGING_RULES"), rules);
        // No qtlogging.ini of the user's, entries on standard error, one per line in a fixed form.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome.path());
        environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{type}|%{category}|%{message}"));

        QProcess probe;
        probe.setProcessEnvironment(environment);
        // A process of its own is needed because Qt reads these variables when logging starts up,
        // which has already happened here.
        probe.start(QStringLiteral(LOG_PROBE_PATH));
        // Also returns false when the probe can't be started, so a wrong path fails at this point.
        QVERIFY(probe.waitForFinished(30000));
        QCOMPARE(probe.exitCode(), 0);
        // The whole output is compared, so a stray line on standard error fails the test. The
        // debug line comes first, as the probe writes it first.
        QCOMPARE(QString::fromUtf8(probe.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts), expectedLines);
    }

    // Runs first among the report tests: nothing before it may have asked for an alert.
    void reportWithoutAlertCapturesAndLogsOnly()
    {
        FakeCrashReporter reporter;
        FakeAlertPresenter presenter;
        const PlatformService<CrashReporter>::Installation reporterInstalled(&reporter);
        const PlatformService<AlertPresenter>::Installation presenterInstalled(&presenter);

        Log::report(QStringLiteral("upload failed"), QStringLiteral("ServerAPI"), false);
        // Gives an alert posted by mistake the chance to appear; without this turn, the check for
        // no alerts would pass regardless.
        QCoreApplication::processEvents();

        QCOMPARE(reporter.capturedMessages(), QStringList{QStringLiteral("upload failed")});
        QCOMPARE(loggedEntries.size(), 1);
        QCOMPARE(loggedEntries[0].type, QtCriticalMsg);
        QCOMPARE(loggedEntries[0].category, categoryFor("ServerAPI"));
        QVERIFY(presenter.presentedAlerts().isEmpty());
        QVERIFY(!AlertManager::sharedExists());
    }

    void reportWithAlertShowsItOnALaterTurn()
    {
        FakeCrashReporter reporter;
        FakeAlertPresenter presenter;
        const PlatformService<CrashReporter>::Installation reporterInstalled(&reporter);
        const PlatformService<AlertPresenter>::Installation presenterInstalled(&presenter);

        Log::report(QStringLiteral("first"), QStringLiteral("ServerAPI"), true);
        // An empty message is not swallowed: it is captured, and shown as an alert with an empty
        // text.
        Log::report(QString(), QStringLiteral("ServerAPI"), true);
        QVERIFY(AlertManager::sharedExists());
        // Both alerts are requested but wait in the event queue, so report() returns before
        // anything is shown.
        QVERIFY(presenter.presentedAlerts().isEmpty());

        QCoreApplication::processEvents();

        // The outer parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(reporter.capturedMessages(), (QStringList{QStringLiteral("first"), QString()}));
        QCOMPARE(presenter.presentedAlerts().size(), 2);
        for (const AlertContent &alert : presenter.presentedAlerts()) {
            QCOMPARE(alert.messageText, QStringLiteral("Error"));
            QCOMPARE(alert.buttons, QStringList{QStringLiteral("OK")});
        }
        QCOMPARE(presenter.presentedAlerts()[0].informativeText, QStringLiteral("first"));
        QCOMPARE(presenter.presentedAlerts()[1].informativeText, QString());
    }

    void reportFromAnotherThreadAlertsOnTheGuiThread()
    {
        FakeAlertPresenter presenter;
        const PlatformService<AlertPresenter>::Installation presenterInstalled(&presenter);

        QThread *worker = QThread::create([] { Log::report(QStringLiteral("from worker"), QStringLiteral("T"), true); });
        worker->start();
        // Once the thread has ended, its alert is in the queue and its log entry is written. A
        // QThread must also have finished before it is deleted.
        QVERIFY(worker->wait(5000));
        delete worker;

        // The worker has posted the alert to the GUI thread: a pass through that thread's queue,
        // behind the alert, delivers it.
        QEventLoop queuePassed;
        QMetaObject::invokeMethod(&queuePassed, &QEventLoop::quit, Qt::QueuedConnection);
        queuePassed.exec();
        QCOMPARE(presenter.presentedAlerts().size(), 1);
        QCOMPARE(presenter.presentedAlerts()[0].informativeText, QStringLiteral("from worker"));
    }

    // The crash report and the log keep the whole text; the alert shows what it can, neutralised.
    void alertShowsAFittedText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // Far longer than an alert may be, so the "huge" row has to be cut.
        const QString longText = QString(300'000, u'x');
        QTest::newRow("short") << QStringLiteral("Expected GET /a to return 200, got 500: busy")
                               << QStringLiteral("Expected GET /a to return 200, got 500: busy");
        // One character fewer than the maximum plus the ellipsis gives exactly the maximum.
        QTest::newRow("huge") << longText << QString(AlertText::maximumCharacters - 1, u'x') + QChar(0x2026);
        QTest::newRow("right-to-left override") << QStringLiteral("got 500: \u202Eexe.live")
                                                << QStringLiteral("got 500: <U+202E>exe.live");
    }
    void alertShowsAFittedText()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        FakeCrashReporter reporter;
        FakeAlertPresenter presenter;
        const PlatformService<CrashReporter>::Installation reporterInstalled(&reporter);
        const PlatformService<AlertPresenter>::Installation presenterInstalled(&presenter);
        Log::report(message, QStringLiteral("ServerAPI"), true);
        QCoreApplication::processEvents();
        // The crash reporter must receive the message as it was passed in, with neither the cut
        // nor the escapes.
        QCOMPARE(reporter.capturedMessages(), QStringList{message});
        // value(0) returns an empty AlertContent if nothing was presented, so the comparison fails
        // cleanly where an index would be out of range.
        QCOMPARE(presenter.presentedAlerts().value(0).informativeText, shown);
    }

private:
    // Holds the handler that init() replaced until cleanup() puts it back.
    QtMessageHandler m_previousHandler = nullptr;
};

QTEST_GUILESS_MAIN(LogTest)
#include "tst_log.moc"
