/*
 * Checks that SerialExecutor runs closures in order, passes results and exceptions through sync(),
 * survives a throwing closure and drops work after cancel(). The closures mostly write to plain
 * locals without a lock, so a test reads them after a sync(), or after the destructor has ended
 * the thread; semaphores fix the moment at which cancel() meets a closure.
 */
#include "concurrency/SerialExecutor.h"

#include <QTest>

#include <atomic>
#include <semaphore>
#include <stdexcept>
#include <thread>
#include <vector>

class SerialExecutorTest : public QObject
{
    Q_OBJECT

private slots:
    void runsClosuresOneAtATimeInSubmissionOrder()
    {
        // Declared outside the executor's block because queued closures still write to it while
        // the destructor runs.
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
        // The earlier closure stores 41 first, so 41 + 1 gives 42; running out of order would give
        // 1.
        QCOMPARE(executor.sync([&value] { return value + 1; }), 42);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, executor.sync([]() -> int { throw std::runtime_error("failed"); }));
        QVERIFY(!executor.isCurrent());
        QVERIFY(executor.sync([&executor] { return executor.isCurrent(); }));
    }

    void syncFromItsOwnThreadRunsAtOnce()
    {
        SerialExecutor executor(QStringLiteral("Test.Nested"));
        // The inner call yields 7 and the outer doubles it to 14. If the inner one were queued,
        // the thread would wait for itself forever.
        const int result = executor.sync([&executor] { return executor.sync([] { return 7; }) * 2; });
        QCOMPARE(result, 14);
    }

    void anEscapingExceptionEndsOnlyItsClosure()
    {
        SerialExecutor executor(QStringLiteral("Test.Escape"));
        bool ranAfter = false;
        executor.async([] { throw std::runtime_error("spool write failed"); });
        executor.async([&ranAfter] { ranAfter = true; });
        // An empty closure behind the others: once it has run, ranAfter is settled.
        executor.sync([] {});
        QVERIFY(ranAfter);
    }

    void cancelDropsQueuedAndLaterClosures()
    {
        std::vector<int> ran;
        {
            SerialExecutor executor(QStringLiteral("Test.Cancel"));
            std::binary_semaphore gate(0);
            // Holds the thread so that the next two closures are queued before cancel() can run.
            executor.async([&gate] { gate.acquire(); });
            executor.async([&executor, &ran] {
                ran.push_back(1);
                executor.cancel(); // from its own closure: returns at once
            });
            executor.async([&ran] { ran.push_back(2); });
            gate.release();
            // Queued before or after the cancellation, this closure is dropped, and sync() must
            // throw instead of waiting for a result that won't come.
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, executor.sync([] { return 0; }));
            executor.async([&ran] { ran.push_back(3); });
        }
        QCOMPARE(ran, std::vector<int>{1});
    }

    void cancelWaitsForTheRunningClosure()
    {
        SerialExecutor executor(QStringLiteral("Test.CancelWait"));
        std::binary_semaphore started(0);
        std::binary_semaphore gate(0);
        std::atomic<bool> finished = false;
        executor.async([&] {
            started.release();
            gate.acquire();
            finished = true;
        });
        // Without this wait, cancel() could drop the closure before it began, and finished would
        // stay false.
        started.acquire();
        // The gate needs a second thread, as this one is about to block in cancel().
        std::thread opener([&gate] { gate.release(); });
        executor.cancel();
        QVERIFY(finished);
        opener.join();
    }
};

QTEST_GUILESS_MAIN(SerialExecutorTest)
#include "tst_serialexecutor.moc"
