#include "BuildConfig.h"
#include "diagnostics/AlertManager.h"
#include "diagnostics/Log.h"
#include "base/PlatformService.h"
#include "platform/reporting/fake/FakeAlertPresenter.h"
#include "platform/reporting/fake/FakeCrashReporter.h"

#include <QLoggingCategory>
#include <QTest>
#include <QThread>

namespace {

struct LoggedEntry
{
    QtMsgType type;
    QString category;
    QString message;
};

QList<LoggedEntry> loggedEntries;

void recordEntry(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    loggedEntries.append({type, QString::fromUtf8(context.category), message});
}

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
        m_previousHandler = qInstallMessageHandler(recordEntry);
    }

    void cleanup()
    {
        qInstallMessageHandler(m_previousHandler);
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
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true\n*.info=true"));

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

    void disabledLevelWritesNothing()
    {
        QLoggingCategory::setFilterRules(categoryFor("Quiet") + QStringLiteral(".debug=false"));
        Log::debug(QStringLiteral("hidden"), QStringLiteral("Quiet"));
        Log::debug(QStringLiteral("shown"), QStringLiteral("Loud"));

        QCOMPARE(loggedEntries.size(), 1);
        QCOMPARE(loggedEntries[0].message, QStringLiteral("shown"));
    }

    // Runs first among the report tests: nothing before it may have asked for an alert.
    void reportWithoutAlertCapturesAndLogsOnly()
    {
        FakeCrashReporter reporter;
        FakeAlertPresenter presenter;
        const PlatformService<CrashReporter>::Installation reporterInstalled(&reporter);
        const PlatformService<AlertPresenter>::Installation presenterInstalled(&presenter);

        Log::report(QStringLiteral("upload failed"), QStringLiteral("ServerAPI"), false);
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
        Log::report(QString(), QStringLiteral("ServerAPI"), true);
        QVERIFY(AlertManager::sharedExists());
        QVERIFY(presenter.presentedAlerts().isEmpty());

        QCoreApplication::processEvents();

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
        QVERIFY(worker->wait(5000));
        delete worker;

        QTRY_COMPARE(presenter.presentedAlerts().size(), 1);
        QCOMPARE(presenter.presentedAlerts()[0].informativeText, QStringLiteral("from worker"));
    }

private:
    QtMessageHandler m_previousHandler = nullptr;
};

QTEST_GUILESS_MAIN(LogTest)
#include "tst_log.moc"
