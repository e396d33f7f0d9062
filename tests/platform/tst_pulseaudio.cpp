#include "MediaTestSupport.h"
#include "SignalWait.h"
#include "TonePlayer.h"

#include "platform/audio/linux/PulseAudioInput.h"
#include "platform/audio/linux/PulseCaptureDeviceAuthorization.h"
#include "platform/audio/linux/PulseSystemAudioSource.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>

using namespace MediaTestSupport;
using namespace std::chrono_literals;

namespace {

// Tells the test's event loop that a buffer came.
class Arrivals : public QObject
{
    Q_OBJECT

signals:
    void arrived();
};

} // namespace

class PulseAudioTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("info")}) != 0)
            QFAIL("needs the test session's PulseAudio daemon (scripts/test-session.sh)");
    }

    void microphoneIsAuthorizedWhenTheServerHasASource()
    {
        PulseCaptureDeviceAuthorization authorization;
        QCOMPARE(authorization.audioAuthorizationStatus(), CaptureDeviceAuthorization::Status::authorized);
        bool answer = false;
        authorization.requestAudioAccess([&](bool granted) { answer = granted; });
        QVERIFY(answer);
    }

    void microphoneTapDeliversFullBuffersWithIncreasingHostTimes()
    {
        PulseAudioInput input;
        const PcmFormat format = input.inputFormat();
        QVERIFY(format.isValid());
        QVERIFY(format.isStandard());

        struct Delivery
        {
            uint32_t frames;
            AudioTime when;
            uint64_t arrival;
        };
        Arrivals arrivals;
        std::mutex mutex;
        std::vector<Delivery> deliveries;
        std::vector<float> recorded;
        input.installTap(1024, format, [&](const PcmBuffer &buffer, const AudioTime &when) {
            {
                std::lock_guard lock(mutex);
                deliveries.push_back({buffer.frameLength(), when, MediaClock::currentHostTime()});
                recorded.insert(recorded.end(), buffer.floatChannelData(0), buffer.floatChannelData(0) + buffer.frameLength());
            }
            // From PulseAudio's thread to the test's.
            QMetaObject::invokeMethod(&arrivals, &Arrivals::arrived, Qt::QueuedConnection);
        });
        // The stream stops before what its tap writes to goes, also when a check below fails.
        const auto stopInput = qScopeGuard([&input] { input.stop(); });
        input.prepare();
        TonePlayer tone(QStringLiteral("micfeed"), 440);
        const uint64_t startedAt = MediaClock::currentHostTime();
        input.start();
        const auto delivered = [&] {
            std::lock_guard lock(mutex);
            return deliveries.size();
        };
        // The test session's microphone is a remapped monitor: it takes a moment to start flowing.
        QVERIFY(waitForSignalUntil(&arrivals, &Arrivals::arrived, [&] { return delivered() * 1024 >= 1.5 * format.sampleRate; }, 10'000));
        input.stop();
        const size_t count = delivered();
        QVERIFY(nothingArrivesAfterStop(arrivals, delivered, std::chrono::milliseconds(int(1024 / format.sampleRate * 1000))));
        std::lock_guard lock(mutex);

        QVERIFY2(count >= 40, qPrintable(QString::number(count)));
        const double period = 1024 / format.sampleRate * 1e9;
        // Buffers follow each other by their length; the remapped test microphone settles its latency
        // at first, which may move the timeline forward once or twice.
        int evenSteps = 0;
        for (size_t i = 0; i < count; ++i) {
            QCOMPARE(deliveries[i].frames, 1024u);
            QVERIFY(deliveries[i].when.isHostTimeValid());
            QCOMPARE(deliveries[i].when.sampleTime(), int64_t(i) * 1024);
            QCOMPARE(deliveries[i].when.sampleRate(), format.sampleRate);
            if (i > 0) {
                const double step = double(deliveries[i].when.hostTime()) - double(deliveries[i - 1].when.hostTime());
                QVERIFY2(step > 0, qPrintable(QString::number(step)));
                evenSteps += std::abs(step - period) < period * 0.01;
            }
        }
        QVERIFY2(evenSteps >= int(count) - 4, qPrintable(QString::number(evenSteps)));
        QVERIFY(deliveries.front().when.hostTime() > startedAt - 2'500'000'000);
        std::vector<double> lags;
        for (const Delivery &delivery : deliveries)
            lags.push_back((double(delivery.arrival) - double(delivery.when.hostTime())) / 1e9 - delivery.frames / format.sampleRate);
        QVERIFY2(earliestLagIsShort(lags), qPrintable(QString::number(lags.front())));
        const double level = toneLevel(recorded, int(format.sampleRate), 440, 0.2, 1.2);
        QVERIFY2(level > 0.2, qPrintable(QString::number(level)));
    }

    void systemAudioArrivesOnTheStreamClock()
    {
        PulseSystemAudioSource source;
        QCOMPARE(source.format(), PcmFormat::standard(48'000, 2));
        const MediaClock clock = MediaClock::startingAt(int64_t(MediaClock::currentHostTime()));
        Arrivals arrivals;
        std::vector<SampleBuffer> buffers;
        int64_t samples = 0;
        std::vector<double> lags;
        TonePlayer tone(QStringLiteral("spk"), 1000);
        source.start(clock, mainQueue(), [&](const SampleBuffer &buffer) {
            buffers.push_back(buffer);
            samples += buffer.numSamples();
            const MediaTime arrival = clock.fromHostTime(MediaClock::hostTimeToMediaTime(MediaClock::currentHostTime()));
            lags.push_back((arrival - buffer.presentationTimeStamp()).seconds() - buffer.numSamples() / 48'000.0);
            emit arrivals.arrived();
        }, nullptr);
        // A null sink's monitor, like the test microphone, takes a moment to start flowing.
        QVERIFY(waitForSignalUntil(&arrivals, &Arrivals::arrived, [&] { return samples >= int64_t(1.5 * 48'000); }, 10'000));
        source.stop();
        const size_t count = buffers.size();
        QVERIFY(nothingArrivesAfterStop(arrivals, [&] { return buffers.size(); }, 20ms));
        QVERIFY(count > 20);

        std::vector<float> played;
        for (size_t i = 0; i < count; ++i) {
            const SampleBuffer &buffer = buffers[i];
            QVERIFY(buffer.isValid());
            QCOMPARE(buffer.formatDescription()->audioStreamDescription(), source.format());
            QCOMPARE(buffer.duration(), MediaTime(1, 48'000));
            QCOMPARE(buffer.sampleAttachments()->first().value(SampleBuffer::frameStatusKey).toInt(), 0);
            const MediaTime pts = buffer.presentationTimeStamp();
            QVERIFY(pts > MediaTime(-3, 1) && pts < MediaTime(8, 1));
            if (i > 0)
                QVERIFY(pts > buffers[i - 1].presentationTimeStamp());
            const float *left = buffer.audioData()->floatChannelData(0);
            played.insert(played.end(), left, left + buffer.numSamples());
        }
        const double level = toneLevel(played, 48'000, 1000, 0.5, 1.2);
        QVERIFY2(level > 0.2, qPrintable(QString::number(level)));
        QVERIFY2(earliestLagIsShort(lags), qPrintable(QString::number(lags.front())));
    }

private:
    // Neither what was queued for the GUI thread before the stop nor what a stream still running
    // would bring within ten of its buffer periods.
    static bool nothingArrivesAfterStop(Arrivals &arrivals, const std::function<size_t()> &delivered,
                                        std::chrono::milliseconds bufferPeriod)
    {
        const size_t count = delivered();
        passMainQueue();
        QSignalSpy late(&arrivals, &Arrivals::arrived);
        late.wait(int(10 * bufferPeriod.count()));
        return delivered() == count;
    }

    // `lags`: how long before its arrival each buffer's last frame is stamped. The buffers come
    // about every 20 ms, so those of the first moments, the ones timed from the stream's first
    // timing information, must include some that arrived right after they were recorded (or, from
    // a monitor, played). A late event loop delays some arrivals, never all of them.
    static bool earliestLagIsShort(const std::vector<double> &lags)
    {
        const size_t first = std::min<size_t>(lags.size(), 10);
        return first > 0 && *std::min_element(lags.begin(), lags.begin() + first) < 0.1;
    }
};

QTEST_GUILESS_MAIN(PulseAudioTest)
#include "tst_pulseaudio.moc"
