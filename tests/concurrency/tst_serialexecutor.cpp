#include "concurrency/SerialExecutor.h"

#include <QTest>

#include <stdexcept>
#include <vector>

class SerialExecutorTest : public QObject
{
    Q_OBJECT

private slots:
    void runsClosuresOneAtATimeInSubmissionOrder()
    {
        std::vector<int> order;
        {
            SerialExecutor executor(QStringLiteral("Test.Order"));
            for (int index = 0; index < 100; ++index)
                executor.async([&order, index] { order.push_back(index); });
            // The destructor runs what is queued before the thread ends.
        }
        QCOMPARE(order.size(), 100u);
        for (int index = 0; index < 100; ++index)
            QCOMPARE(order[size_t(index)], index);
    }

    void syncWaitsAndHandsBackResultsAndExceptions()
    {
        SerialExecutor executor(QStringLiteral("Test.Sync"));
        int value = 0;
        executor.async([&value] { value = 41; });
        QCOMPARE(executor.sync([&value] { return value + 1; }), 42);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, executor.sync([]() -> int { throw std::runtime_error("failed"); }));
        QVERIFY(!executor.isCurrent());
        QVERIFY(executor.sync([&executor] { return executor.isCurrent(); }));
    }

    void syncFromItsOwnThreadRunsAtOnce()
    {
        SerialExecutor executor(QStringLiteral("Test.Nested"));
        const int result = executor.sync([&executor] { return executor.sync([] { return 7; }) * 2; });
        QCOMPARE(result, 14);
    }
};

QTEST_GUILESS_MAIN(SerialExecutorTest)
#include "tst_serialexecutor.moc"
