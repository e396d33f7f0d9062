/*
 * Renders scheduled audio offline and measures when sounds begin and how loud a tone is in a
 * stretch of the output. A test enables manual rendering, attaches player nodes, schedules buffers
 * at source sample times, starts the mixer and its nodes and then pulls frames until a wanted
 * time. The mixer keeps its own position between pulls, so a second pull continues where the first
 * ended. Two more tests cover where the spooled audio lies on disk and which calls must be
 * refused.
 */
#include "MediaTestSupport.h"

#include "BuildConfig.h"

#include "platform/audio/linux/SpoolingOfflineMixer.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace MediaTestSupport;

namespace {

// Rate of the mixed output, whatever the sources use. Positions in the rendered vectors turn into
// seconds through it.
constexpr double outputRate = 44'100;

// Renders `seconds` of the mixer's output in 4,096-frame calls; channel 0 of it.
std::vector<float> render(OfflineMixer &mixer, double seconds)
{
    auto buffer = PcmBuffer::create(mixer.manualRenderingFormat(), 4096);
    std::vector<float> out;
    // The target is a position on the mixer's timeline, not a length from here. After a render to
    // 1.0, a render to 2.0 returns just the second between them.
    const auto total = int64_t(seconds * outputRate);
    while (mixer.manualRenderingSampleTime() < total) {
        // The last call is cut to what is left: one second is 44,100 frames, so ten calls of 4,096
        // are followed by one of 3,140.
        const auto n = uint32_t(std::min<int64_t>(4096, total - mixer.manualRenderingSampleTime()));
        // A failed call gives an empty vector instead of a partial one, so a broken render does
        // not look like a short success.
        if (mixer.renderOffline(n, *buffer) != OfflineMixer::RenderStatus::success)
            return {};
        out.insert(out.end(), buffer->floatChannelData(0), buffer->floatChannelData(0) + n);
    }
    return out;
}

// First frame whose magnitude exceeds `threshold`, at or after `from`.
double onset(const std::vector<float> &samples, double from, float threshold = 0.05f)
{
    // Works in whole frames and returns seconds counted from the start of the vector, or -1 when
    // nothing is loud enough. That value fails the tolerance checks of the callers too.
    for (auto i = size_t(from * outputRate); i < samples.size(); ++i)
        if (std::abs(samples[i]) > threshold)
            return double(i) / outputRate;
    return -1;
}

// Files of this process open in `folder`, named or not (a spool has no name of its own).
int openFilesIn(const QString &folder)
{
    int count = 0;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    // These entries are links, and the link of an unnamed file leads to a path that does not
    // exist. The System filter keeps such broken links in the listing.
    for (const QFileInfo &descriptor : descriptors.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        // The slash keeps a sibling folder with the same beginning from matching.
        if (descriptor.symLinkTarget().startsWith(folder + u'/'))
            ++count;
    }
    return count;
}

} // namespace

class OfflineMixerTest : public QObject
{
    Q_OBJECT

private slots:
    // The rows cover resampling down, no resampling and resampling up to 44.1 kHz, with stereo and
    // mono sources.
    void sourcesPlayAtTheirTimesAtTheirOwnRates_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("channels");
        QTest::newRow("48 kHz stereo system audio") << 48'000.0 << 2;
        QTest::newRow("44.1 kHz mono microphone") << 44'100.0 << 1;
        QTest::newRow("16 kHz mono headset") << 16'000.0 << 1;
    }

    void sourcesPlayAtTheirTimesAtTheirOwnRates()
    {
        QFETCH(double, rate);
        QFETCH(int, channels);
        SpoolingOfflineMixer mixer;
        // Comes before nodes are attached and before the start, since it sets the output format
        // and the largest number of frames a call may ask for.
        mixer.enableManualRenderingMode(PcmFormat::standard(outputRate, 2), 4096);
        auto node = mixer.attachPlayerNode(PcmFormat::standard(rate, channels));
        // Half a second of 500 Hz from 1 s, in 1,024-frame buffers, with a hole from 1.25 s to 1.3 s.
        const auto start = int64_t(rate);
        // Positions count in the source's own frames, so the first one equals the rate and lies at
        // 1 s. Whole buffers are scheduled, so the tone ends a little after 1.5 s: at 48 kHz the
        // last buffer starts at 71,552 and ends at 72,576, which is 1.512 s.
        for (int64_t s = start; s < start + int64_t(rate / 2); s += 1024) {
            const double at = double(s) / rate;
            // Drops buffers by where they start, so the real hole is shifted. At 48 kHz it runs
            // from frame 60,288 to 63,360, or 1.256 s to 1.32 s.
            if (at >= 1.25 && at < 1.3)
                continue;
            node->scheduleBuffer(tone(rate, channels, 500, 1024, s), AudioTime::atSampleTime(s, rate));
        }
        mixer.start();
        // Played while the mixer stands at 0, so the node's times and the output's times coincide.
        node->play();
        const std::vector<float> out = render(mixer, 2.0);
        // Silence is rendered like sound: the full 88,200 frames come out although the tone fills
        // about half a second.
        QCOMPARE(out.size(), size_t(2 * outputRate));
        QCOMPARE(mixer.manualRenderingSampleTime(), int64_t(2 * outputRate));

        // The 3 ms allow for the resampler and for the wave climbing to the threshold.
        QVERIFY2(std::abs(onset(out, 0) - 1.0) < 0.003, qPrintable(QString::number(onset(out, 0))));
        // The windows stay clear of the edges worked out above: up to 1.24 before the hole, 1.26
        // to 1.29 inside it, and from 1.32 after it. The silence at the end is measured from 1.52,
        // past the last buffer.
        QVERIFY(toneLevel(out, int(outputRate), 500, 1.02, 1.24) > 0.45);
        QVERIFY(toneLevel(out, int(outputRate), 500, 1.26, 1.29) < 0.02);
        QVERIFY(toneLevel(out, int(outputRate), 500, 1.32, 1.48) > 0.45);
        QVERIFY(toneLevel(out, int(outputRate), 500, 0.0, 0.99) < 0.01);
        QVERIFY(toneLevel(out, int(outputRate), 500, 1.52, 2.0) < 0.01);
    }

    void nodesAreSummedAndPlayFromWhenTheyStarted()
    {
        SpoolingOfflineMixer mixer;
        mixer.enableManualRenderingMode(PcmFormat::standard(outputRate, 2), 4096);
        auto first = mixer.attachPlayerNode(PcmFormat::standard(48'000, 2));
        auto second = mixer.attachPlayerNode(PcmFormat::standard(44'100, 1));
        // Different pitches let the two nodes be told apart in the sum, and one second of sound
        // each makes their ends easy to place.
        first->scheduleBuffer(tone(48'000, 2, 700, 48'000, 0), AudioTime::atSampleTime(0, 48'000));
        second->scheduleBuffer(tone(44'100, 1, 1900, 44'100, 0), AudioTime::atSampleTime(0, 44'100));
        mixer.start();
        first->play();
        const std::vector<float> out = render(mixer, 1.0);
        QVERIFY(toneLevel(out, int(outputRate), 700, 0.1, 0.9) > 0.45);
        QVERIFY(toneLevel(out, int(outputRate), 1900, 0.1, 0.9) < 0.01); // not playing yet

        second->play(); // its timeline begins now, at 1 s
        // Index 0 of this vector is mixer time 1 s, so the windows below mean 1.1 s to 1.9 s. The
        // second tone plays from its own beginning there, and the first has run out.
        const std::vector<float> later = render(mixer, 2.0);
        QVERIFY(toneLevel(later, int(outputRate), 1900, 0.1, 0.9) > 0.45);
        QVERIFY(toneLevel(later, int(outputRate), 700, 0.1, 0.9) < 0.01);
    }

    void spoolsGoIntoTheUsersCacheFolder_data()
    {
        QTest::addColumn<QString>("cacheHome");
        QTest::addColumn<QString>("expectedCache");
        // The placeholders are filled in by the test, because the temporary folders do not exist
        // yet when the rows are built.
        QTest::newRow("XDG_CACHE_HOME") << QStringLiteral("<cache>") << QStringLiteral("<cache>");
        QTest::newRow("unset") << QString() << QStringLiteral("<home>/.cache");
        QTest::newRow("relative, which XDG ignores") << QStringLiteral("relative/cache") << QStringLiteral("<home>/.cache");
    }

    void spoolsGoIntoTheUsersCacheFolder()
    {
        QFETCH(QString, cacheHome);
        QFETCH(QString, expectedCache);
        QTemporaryDir home;
        QTemporaryDir cache;
        const auto place = [&](QString text) {
            return text.replace(QStringLiteral("<home>"), home.path()).replace(QStringLiteral("<cache>"), cache.path());
        };
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        // The row without a value sets an empty variable, which counts as unset under the XDG
        // rules.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(place(cacheHome)));
        // A failed comparison returns from the test early. The guard still puts the variables
        // back, so later tests do not inherit the temporary home.
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            qputenv("XDG_CACHE_HOME", oldCache);
        });

        const QDir folder(place(expectedCache) + u'/' + QLatin1String(BuildConfig::applicationId) + QStringLiteral("/recordings"));
        {
            // The inner scope ends the life of the mixer and the node, so that the count after it
            // shows whether their spool was closed.
            SpoolingOfflineMixer mixer;
            mixer.enableManualRenderingMode(PcmFormat::standard(outputRate, 2), 4096);
            auto node = mixer.attachPlayerNode(PcmFormat::standard(48'000, 2));
            // Scheduling alone must create the spool, as the mixer is never started here.
            node->scheduleBuffer(tone(48'000, 2, 700, 4'800, 0), AudioTime::atSampleTime(0, 48'000));
            // On disk with the user's other caches, not in a temporary folder that may be memory.
            QCOMPARE(openFilesIn(folder.path()), 1);
        }
        QCOMPARE(openFilesIn(folder.path()), 0);
    }

    void aLateBufferPlaysRightAfterThePreviousOne()
    {
        SpoolingOfflineMixer mixer;
        mixer.enableManualRenderingMode(PcmFormat::standard(outputRate, 2), 4096);
        auto node = mixer.attachPlayerNode(PcmFormat::standard(outputRate, 1));
        // 22,050 frames placed at frame 22,050 cover 0.5 s to 1.0 s.
        node->scheduleBuffer(tone(outputRate, 1, 300, 22'050, 0), AudioTime::atSampleTime(22'050, outputRate));
        // Scheduled for 0.25 s, which the first buffer covers: it follows at 1.0 s.
        auto loud = tone(outputRate, 1, 300, 4410, 0);
        // A constant 0.9 replaces the tone, so a threshold of 0.8 finds this buffer and passes
        // over the first one.
        for (uint32_t f = 0; f < loud.frameLength(); ++f)
            loud.floatChannelData(0)[f] = 0.9f;
        node->scheduleBuffer(loud, AudioTime::atSampleTime(11'025, outputRate));
        mixer.start();
        node->play();
        const std::vector<float> out = render(mixer, 1.5);
        QVERIFY(std::abs(onset(out, 0) - 0.5) < 0.003);
        // The search starts at 0.9 s, while the first buffer is still playing, so an overlap or an
        // early start would show up before 1.0 s.
        QVERIFY2(std::abs(onset(out, 0.9, 0.8f) - 1.0) < 0.003, qPrintable(QString::number(onset(out, 0.9, 0.8f))));
    }

    void renderingOutsideItsLimitsFails()
    {
        SpoolingOfflineMixer mixer;
        // Starting needs a rendering format, so it throws until one has been set.
        QVERIFY_THROWS_EXCEPTION(std::exception, mixer.start());
        QVERIFY_THROWS_EXCEPTION(std::exception, mixer.enableManualRenderingMode(PcmFormat::standard(0, 2), 4096));
        PcmFormat interleaved = PcmFormat::standard(outputRate, 2);
        interleaved.interleaved = true;
        QVERIFY_THROWS_EXCEPTION(std::exception, mixer.enableManualRenderingMode(interleaved, 4096));
        // The refused attempts must leave the mixer able to take a good format.
        mixer.enableManualRenderingMode(PcmFormat::standard(outputRate, 2), 4096);

        // Room for 8,192 frames on purpose: the oversized call below then fails on the mixer's
        // limit of 4,096 and not on a buffer that is too small.
        auto buffer = PcmBuffer::create(PcmFormat::standard(outputRate, 2), 8192);
        QCOMPARE(mixer.renderOffline(1024, *buffer), OfflineMixer::RenderStatus::error); // not started
        mixer.start();
        QCOMPARE(mixer.renderOffline(8192, *buffer), OfflineMixer::RenderStatus::error); // over the maximum
        auto mono = PcmBuffer::create(PcmFormat::standard(outputRate, 1), 4096);
        // The frame count is fine here, so the channel count is the reason: the output is stereo.
        QCOMPARE(mixer.renderOffline(1024, *mono), OfflineMixer::RenderStatus::error);
        // Refused calls must not move the timeline, or the audio they skipped would be lost.
        QCOMPARE(mixer.manualRenderingSampleTime(), 0);
        // Exactly the maximum is still allowed. It sets the buffer's length and advances the
        // position by the same 4,096 frames.
        QCOMPARE(mixer.renderOffline(4096, *buffer), OfflineMixer::RenderStatus::success);
        QCOMPARE(buffer->frameLength(), 4096u);
        QCOMPARE(mixer.manualRenderingSampleTime(), 4096);
    }
};

QTEST_GUILESS_MAIN(OfflineMixerTest)
#include "tst_offlinemixer.moc"
