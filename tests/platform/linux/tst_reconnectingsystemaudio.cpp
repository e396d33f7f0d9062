/*
 * Drives a ReconnectingSystemAudio over a fake source and checks that a lost source is reported
 * once, retried until it starts again on the same clock, and left stopped after a stop or a
 * destruction. The audio object owns an ObservedSource that forwards to a fake kept by the
 * fixture, so a test can still inspect the fake when the audio object is gone. Starts, losses and
 * samples may be reported from any thread; Reports queues them to its own thread, changes its
 * counters there and emits a signal that wakes the waiting test. Tests therefore wait on Reports
 * for what they expect, and read the fake directly.
 */
#include "SignalWait.h"
#include "diagnostics/TextError.h"
#include "platform/audio/fake/FakeSystemAudioSource.h"
#include "platform/screen/linux/ReconnectingSystemAudio.h"

#include <QTest>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// What the system audio reports, as the test's thread receives it.
class Reports : public QObject
{
    Q_OBJECT

public:
    // Callable from any thread.
    void addLoss(const QString &error)
    {
        // The queued call runs in the thread that owns this object, once its event loop turns, so
        // the members need no lock. A call still pending when the object dies is dropped, because
        // the object is its context.
        QMetaObject::invokeMethod(this, [this, error] {
            losses.append(error);
            emit changed();
        }, Qt::QueuedConnection);
    }
    void addSample(const SampleBuffer &sample)
    {
        // The time is read out before queuing, so the buffer need not outlive the callback.
        QMetaObject::invokeMethod(this, [this, time = sample.presentationTimeStamp()] {
            sampleTimes.append(time);
            emit changed();
        }, Qt::QueuedConnection);
    }
    void addHeldStart()
    {
        QMetaObject::invokeMethod(this, [this] {
            ++heldStarts;
            emit changed();
        }, Qt::QueuedConnection);
    }
    void addStart(bool succeeded)
    {
        QMetaObject::invokeMethod(this, [this, succeeded] {
            // Both operands are int members, so the conditional yields the counter itself and the
            // increment lands in it.
            ++(succeeded ? starts : failedStarts);
            emit changed();
        }, Qt::QueuedConnection);
    }

    QStringList losses;
    QList<MediaTime> sampleTimes;
    int starts = 0;
    int failedStarts = 0;
    int heldStarts = 0;

signals:
    // Emitted after the change it announces, so a condition checked on this signal sees the new
    // value.
    void changed();
};

// A fake source that reports each start, and can end right after its next start or hold its
// starts until released.
class ObservedSource final : public SystemAudioSource
{
public:
    ObservedSource(FakeSystemAudioSource &fake, Reports &reports) : m_fake(fake), m_reports(reports) {}

    // Runs in whichever thread calls it. It waits out a hold, starts the fake, reports the outcome
    // and only then ends the source if asked to, so a start is counted before the loss that
    // follows it.
    void start(const MediaClock &clock, CallbackQueue queue, SampleHandler onSample, StopHandler onStoppedWithError) override
    {
        {
            std::unique_lock lock(m_mutex);
            if (m_holding)
                m_reports.addHeldStart();
            // Waiting gives up the mutex, which lets holdStarts() take it. The predicate passes at
            // once when nothing is held and sends a spurious wakeup back to waiting.
            m_released.wait(lock, [this] { return !m_holding; });
        }
        try {
            m_fake.start(clock, std::move(queue), std::move(onSample), std::move(onStoppedWithError));
        } catch (const TextError &) {
            // The failure is counted and passed on unchanged. An armed ending stays armed, as only
            // a start that succeeds gets to the exchange below.
            m_reports.addStart(false);
            throw;
        }
        m_reports.addStart(true);
        std::optional<QString> ending;
        {
            std::lock_guard lock(m_mutex);
            // Taking the ending out disarms it, so it strikes a single start. The lock is dropped
            // before the fake is made to fail.
            ending = std::exchange(m_endAfterNextStart, std::nullopt);
        }
        if (ending)
            m_fake.failWhileRunning(*ending);
    }
    void stop() override { m_fake.stop(); }
    PcmFormat format() const override { return m_fake.format(); }

    // Arms one ending; a second call before the next successful start replaces the first.
    void endAfterNextStart(const QString &error)
    {
        std::lock_guard lock(m_mutex);
        m_endAfterNextStart = error;
    }
    // Passing true makes later starts block, passing false lets the blocked ones go. The flag
    // changes under the waiter's mutex, so a release cannot fall unnoticed between its check and
    // its wait.
    void holdStarts(bool holding)
    {
        {
            std::lock_guard lock(m_mutex);
            m_holding = holding;
        }
        m_released.notify_all();
    }

private:
    // Both references point into the fixture, which has to outlive this object.
    FakeSystemAudioSource &m_fake;
    Reports &m_reports;
    std::mutex m_mutex;
    std::condition_variable m_released;
    std::optional<QString> m_endAfterNextStart;
    bool m_holding = false;
};

// Takes the current host time, so two calls can give different clocks; a test that compares clocks
// keeps one in a variable.
MediaClock testClock()
{
    return MediaClock::startingAt(int64_t(MediaClock::currentHostTime()));
}

} // namespace

class ReconnectingSystemAudioTest : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order: the audio object goes first, while the fake and the
    // reports that its source refers to still exist.
    struct Fixture
    {
        Fixture()
        {
            auto observed = std::make_unique<ObservedSource>(fake, reports);
            // Taken before ownership moves away; the pointer is good only as long as the audio
            // object keeps the source.
            source = observed.get();
            audio = std::make_unique<ReconnectingSystemAudio>(std::move(observed),
                                                              [this](const QString &error) { reports.addLoss(error); });
        }

        bool waitUntil(const std::function<bool()> &condition)
        {
            // A retry comes a second after the loss.
            return waitForSignalUntil(&reports, &Reports::changed, condition, 10'000);
        }

        Reports reports;
        FakeSystemAudioSource fake;
        ObservedSource *source = nullptr;
        std::unique_ptr<ReconnectingSystemAudio> audio;
    };

private slots:
    void samplesComeOnTheClockItWasStartedOn()
    {
        Fixture f;
        const MediaClock clock = testClock();
        f.audio->start(clock, [&f](const SampleBuffer &sample) { f.reports.addSample(sample); });
        QCOMPARE(f.fake.clock(), clock);
        QVERIFY(f.fake.deliver(f.fake.makeBuffer(MediaTime(3, 10), 480)));
        QVERIFY(f.waitUntil([&] { return f.reports.sampleTimes.size() == 1; }));
        // The sample's own time must come back unchanged, with no offset added for the clock's
        // start.
        QCOMPARE(f.reports.sampleTimes.first(), MediaTime(3, 10));
    }

    void aFailingFirstStartThrows()
    {
        Fixture f;
        // The first start happens inside start(), so its failure reaches the caller as an
        // exception and not as a loss to be retried.
        f.fake.failStart(QStringLiteral("Connection refused"));
        QVERIFY_THROWS_EXCEPTION(TextError, f.audio->start(testClock(), [](const SampleBuffer &) {}));
        QVERIFY(!f.fake.isRunning());
        f.audio->stop();
        QVERIFY(f.reports.losses.isEmpty());
    }

    void aLossIsReportedOnceAndTheSourceComesBackOnTheSameClock()
    {
        Fixture f;
        const MediaClock clock = testClock();
        f.audio->start(clock, [&f](const SampleBuffer &sample) { f.reports.addSample(sample); });

        // The server is gone: attempts fail, and the loss is reported only once.
        f.fake.failStart(QStringLiteral("Connection refused"));
        // The refusal is armed before the loss, so no attempt can slip in between and succeed.
        f.fake.failWhileRunning(QStringLiteral("Connection to PulseAudio lost"));
        // Two failures, not one, show that the retrying goes on after an attempt has failed.
        QVERIFY(f.waitUntil([&] { return f.reports.failedStarts >= 2; }));
        QCOMPARE(f.reports.losses, QStringList{"Connection to PulseAudio lost"});
        QCOMPARE(f.reports.starts, 1);
        QVERIFY(!f.fake.isRunning());

        f.fake.failStart(std::nullopt);
        QVERIFY(f.waitUntil([&] { return f.reports.starts == 2; }));
        QVERIFY(f.fake.isRunning());
        QCOMPARE(f.fake.clock(), clock);
        QVERIFY(f.fake.deliver(f.fake.makeBuffer(MediaTime(4, 1), 480)));
        QVERIFY(f.waitUntil([&] { return f.reports.sampleTimes.size() == 1; }));
        QCOMPARE(f.reports.sampleTimes.first(), MediaTime(4, 1));
        QCOMPARE(f.reports.losses.size(), 1);

        // Once back, the next loss is a new one, reported and mended in turn.
        f.fake.failWhileRunning(QStringLiteral("Connection terminated"));
        QVERIFY(f.waitUntil([&] { return f.reports.starts == 3; }));
        QCOMPARE(f.reports.losses, (QStringList{"Connection to PulseAudio lost", "Connection terminated"}));
        QVERIFY(f.fake.isRunning());
        QCOMPARE(f.fake.clock(), clock);
    }

    void aLossWhileReconnectingIsRetriedWithoutAnotherReport()
    {
        Fixture f;
        f.audio->start(testClock(), [&f](const SampleBuffer &sample) { f.reports.addSample(sample); });

        // The first attempt starts the source, which ends again before the attempt is over.
        f.source->endAfterNextStart(QStringLiteral("Connection terminated"));
        // Start 1 is the test's own, start 2 is the attempt that ends at once, start 3 is the one
        // that lasts. The loss of start 2 falls within the reconnecting, so the list keeps its
        // single entry.
        f.fake.failWhileRunning(QStringLiteral("Connection to PulseAudio lost"));
        QVERIFY(f.waitUntil([&] { return f.reports.starts == 3; }));
        QVERIFY(f.fake.isRunning());
        QVERIFY(f.fake.deliver(f.fake.makeBuffer(MediaTime(5, 1), 480)));
        QVERIFY(f.waitUntil([&] { return f.reports.sampleTimes.size() == 1; }));
        QCOMPARE(f.reports.losses, QStringList{"Connection to PulseAudio lost"});
    }

    void stoppingEndsTheReconnecting_data()
    {
        // The two flags give four rows: the stop finds the audio object between attempts or inside
        // a held start, and comes through stop() or through the destructor.
        QTest::addColumn<bool>("whileStarting");
        QTest::addColumn<bool>("destroyInstead");
        QTest::newRow("waiting to retry") << false << false;
        QTest::newRow("waiting to retry, destroyed") << false << true;
        QTest::newRow("while starting again") << true << false;
        QTest::newRow("while starting again, destroyed") << true << true;
    }

    void stoppingEndsTheReconnecting()
    {
        QFETCH(bool, whileStarting);
        QFETCH(bool, destroyInstead);
        Fixture f;
        f.audio->start(testClock(), [&f](const SampleBuffer &sample) { f.reports.addSample(sample); });
        if (whileStarting)
            f.source->holdStarts(true);
        // Any hold is in place before the loss, so the very next attempt is caught by it.
        f.fake.failWhileRunning(QStringLiteral("Connection to PulseAudio lost"));
        QVERIFY(f.waitUntil([&] { return !f.reports.losses.isEmpty(); }));
        if (whileStarting)
            QVERIFY(f.waitUntil([&] { return f.reports.heldStarts == 1; }));

        // Stopping waits for a start under way, then stops what it started; a thread left
        // running would end the test when its std::thread is destroyed.
        std::thread stopping([&] {
            if (destroyInstead)
                f.audio.reset();
            else
                f.audio->stop();
        });
        // Comes before the join: the stopping thread may be waiting for the held start, and
        // joining first would then block both for good.
        f.source->holdStarts(false);
        stopping.join();
        QVERIFY(!f.fake.isRunning());
        QVERIFY(!f.fake.deliver(f.fake.makeBuffer(MediaTime(6, 1), 480)));
        // Does nothing if the stopping thread has already destroyed the object; otherwise it
        // destroys a stopped one, so the count below covers the teardown too.
        f.audio.reset();
        QCOMPARE(f.reports.losses.size(), 1);
    }
};

QTEST_GUILESS_MAIN(ReconnectingSystemAudioTest)
#include "tst_reconnectingsystemaudio.moc"
