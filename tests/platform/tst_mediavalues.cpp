/*
 * Checks the media value types against hand-worked numbers: rational times, clocks, audio times,
 * PCM buffers, sample buffers and output settings. The arithmetic test is driven by a table, while
 * the others build their values inline and share no state, so they can run in any order. The
 * longer tests follow data through several types: a PCM format becomes a format description, that
 * describes a sample buffer, and the samples are copied in and out again. Failures are expected as
 * status codes, empty optionals or null results, not as exceptions.
 */
#include "platform/media/AudioTime.h"
#include "platform/media/MediaClock.h"
#include "platform/media/MediaTime.h"
#include "platform/mediafiles/OutputSettingsAssistant.h"
#include "platform/media/PcmBuffer.h"
#include "platform/media/SampleBuffer.h"

#include <QTest>

// Plain QObject with no fixture: there is no init or cleanup slot because nothing outlives a test
// function.
class MediaValuesTest : public QObject
{
    Q_OBJECT

private slots:
    // A row holds left, right and the expected left minus right. The mixed row has no common
    // timescale to start from: 1/1 less 1/30 is 30/30 less 1/30, so 29/30.
    void mediaTimeArithmetic_data()
    {
        QTest::addColumn<MediaTime>("left");
        QTest::addColumn<MediaTime>("right");
        QTest::addColumn<MediaTime>("difference");
        QTest::newRow("same timescale") << MediaTime(2500, 1000) << MediaTime(1000, 1000) << MediaTime(1500, 1000);
        QTest::newRow("mixed timescales") << MediaTime(1, 1) << MediaTime(1, 30) << MediaTime(29, 30);
        // 1.5 s in nanoseconds less 48,000 audio frames at 48 kHz, which is 1 s, leaves 0.5 s.
        // Neither timescale is a small number here, so the products formed on the way are large.
        QTest::newRow("nanoseconds minus audio") << MediaTime(1'500'000'000, 1'000'000'000) << MediaTime(48'000, 48'000)
                                                  << MediaTime(500'000'000, 1'000'000'000);
        QTest::newRow("negative") << MediaTime(1, 2) << MediaTime(1, 1) << MediaTime(-1, 2);
        // An invalid operand must make the result invalid rather than count as zero.
        QTest::newRow("invalid stays invalid") << MediaTime::invalid() << MediaTime(1, 1) << MediaTime::invalid();
    }

    void mediaTimeArithmetic()
    {
        QFETCH(MediaTime, left);
        QFETCH(MediaTime, right);
        QFETCH(MediaTime, difference);
        QCOMPARE(left - right, difference);
        // Validity is compared separately, so a result that equals the expected value but
        // disagrees on being valid still fails.
        QCOMPARE((left - right).isValid(), difference.isValid());
        // Adding back undoes the subtraction for numeric times, for example 29/30 + 1/30 = 1/1. An
        // invalid difference carries no number to add to, so that row stops here.
        if (difference.isValid())
            QCOMPARE(difference + right, left);
    }

    void mediaTimeComparesAcrossTimescales()
    {
        // Equality is by duration, not by fields: 22,050/44,100 reduces to 1/2.
        QCOMPARE(MediaTime(1, 2), MediaTime(22'050, 44'100));
        // A close pair that rounding to milliseconds would blur: 1/30 is 33.3 ms against 34 ms.
        // Cross-multiplied, 1 × 1000 is less than 34 × 30 = 1020.
        QVERIFY(MediaTime(1, 30) < MediaTime(34, 1000));
        QVERIFY(MediaTime::zero() == MediaTime(0, 600));
        QVERIFY(MediaTime::invalid() != MediaTime::zero());
        // Invalid times have a place in the order, before even negative times, so sorting a list
        // that holds one stays well defined.
        QVERIFY(MediaTime::invalid() < MediaTime(-5, 1));
        // A timescale of zero would mean dividing by zero, so such a time counts as invalid.
        QVERIFY(!MediaTime(1, 0).isValid());
    }

    void mediaTimeConvertsScaleTowardZero()
    {
        // 1000/3 is 333.33 and loses its fraction. The negative case tells truncation from
        // flooring: -333.33 becomes -333, where flooring would give -334.
        QCOMPARE(MediaTime(1, 3).convertScale(1000).value(), 333);
        QCOMPARE(MediaTime(-1, 3).convertScale(1000).value(), -333);
        // 0.25 × 44,100 is exactly 11,025, so the rounding rule plays no part in this check.
        QCOMPARE(MediaTime::fromSeconds(0.25, 44'100).value(), 11'025);
        QCOMPARE(MediaTime(1, 1).seconds(), 1.0);
    }

    void clocksConvertThroughHostTime()
    {
        // The stream's zero lies at host time 5 s. Host 7.5 s is therefore 2.5 s on the stream,
        // and stream time 5/2 leads back to host 7.5 s.
        const MediaClock stream = MediaClock::startingAt(5'000'000'000);
        const MediaTime hostTime(7'500'000'000, MediaClock::hostTimescale);
        QCOMPARE(MediaClock::convert(hostTime, MediaClock::host(), stream).seconds(), 2.5);
        QCOMPARE(stream.toHostTime(MediaTime(5, 2)), hostTime);

        // Host time and wall-clock time have different origins, so the test takes a host time 2 s
        // in the past and expects its date to be about 2,000 ms before now. The 200 ms of
        // tolerance covers the time that passes between reading the two clocks.
        const uint64_t before = MediaClock::currentHostTime();
        const QDateTime date = MediaClock::dateOfHostTime(MediaClock::hostTimeToMediaTime(before - 2'000'000'000));
        QVERIFY(qAbs(date.msecsTo(QDateTime::currentDateTimeUtc()) - 2000) < 200);
    }

    void audioTimeCarriesWhatWasGiven()
    {
        // A time made from a sample position must not claim a host time, and the reverse holds
        // below. Callers have to ask which half is valid before they read it.
        const AudioTime sample = AudioTime::atSampleTime(11'025, 44'100);
        QVERIFY(sample.isSampleTimeValid());
        QVERIFY(!sample.isHostTimeValid());
        const AudioTime host = AudioTime::atHostTime(42);
        QVERIFY(!host.isSampleTimeValid());
        QCOMPARE(host.hostTime(), uint64_t(42));
    }

    void pcmBufferLayout()
    {
        // A sample rate of zero describes no playable format, so creation yields nothing instead
        // of an unusable buffer.
        QVERIFY(!PcmBuffer::create(PcmFormat::standard(0, 2), 16));
        auto buffer = PcmBuffer::create(PcmFormat::standard(44'100, 2), 4096);
        QVERIFY(buffer);
        // The standard format is planar: two channels mean two separate buffers.
        QCOMPARE(buffer->bufferCount(), 2);
        // The length is clamped to the capacity, so 5,000 becomes 4,096. The byte size is per
        // buffer: 4,096 frames of one channel at 4 bytes each, or 16,384.
        buffer->setFrameLength(5000);
        QCOMPARE(buffer->frameLength(), 4096u);
        QCOMPARE(buffer->bufferByteSize(), size_t(4096 * 4));
    }

    void audioSampleBufferFromPcmAndBack()
    {
        PcmFormat interleaved = PcmFormat::standard(48'000, 2);
        interleaved.interleaved = true;
        auto source = PcmBuffer::create(interleaved, 3);
        source->setFrameLength(3);
        // Interleaved stereo keeps both channels in buffer 0, so three frames are six floats: 0 2
        // 4 on the left and 1 3 5 on the right.
        auto *samples = reinterpret_cast<float *>(source->bufferData(0));
        for (int i = 0; i < 6; ++i)
            samples[i] = float(i);

        std::optional<FormatDescription> format;
        QCOMPARE(FormatDescription::createAudio(interleaved, format), MediaStatusCode::noError);
        SampleBuffer buffer;
        // The order is duration, presentation time, decode time. An invalid decode time says that
        // there is none.
        const SampleTiming timing{MediaTime(1, 48'000), MediaTime(3, 2), MediaTime::invalid()};
        QCOMPARE(SampleBuffer::create(*format, 3, timing, buffer), MediaStatusCode::noError);
        // Creation fixes the format, count and timing without any samples. The data follows in a
        // second call, and until then the buffer is not ready.
        QVERIFY(!buffer.isDataReady());
        QCOMPARE(buffer.setDataBufferFromAudioBufferList(*source), MediaStatusCode::noError);
        samples[0] = 99; // the sample buffer holds its own copy
        QCOMPARE(buffer.numSamples(), 3);
        QCOMPARE(buffer.presentationTimeStamp(), MediaTime(3, 2));

        auto planar = PcmBuffer::create(PcmFormat::standard(48'000, 2), 3);
        planar->setFrameLength(3);
        // Copying into a planar buffer separates the channels: frame 2 on the left was float 4,
        // and frame 1 on the right was float 3.
        QCOMPARE(buffer.copyPcmDataIntoAudioBufferList(0, 3, *planar), MediaStatusCode::noError);
        QCOMPARE(planar->floatChannelData(0)[0], 0.0f);
        QCOMPARE(planar->floatChannelData(0)[2], 4.0f);
        QCOMPARE(planar->floatChannelData(1)[1], 3.0f);
        // Starting at frame 1, three frames would end at 4, past the 3 that exist. The range is
        // refused as a whole, not shortened.
        QCOMPARE(buffer.copyPcmDataIntoAudioBufferList(1, 3, *planar), MediaStatusCode::invalidSampleCount);
    }

    void invalidStreamDescriptionIsRejected()
    {
        std::optional<FormatDescription> format;
        // Zero channels are refused, and the output stays empty so that a caller cannot pick up a
        // half-built description.
        QCOMPARE(FormatDescription::createAudio(PcmFormat::standard(44'100, 0), format), MediaStatusCode::paramError);
        QVERIFY(!format);
    }

    void outputSettingsFollowTheSourceFormat()
    {
        auto assistant = OutputSettingsAssistant::forPreset(OutputSettingsAssistant::Preset::p3840x2160);
        QVERIFY(assistant);
        // The preset alone is not enough: video settings appear once the source format is known.
        QVERIFY(!assistant->videoSettings());
        std::optional<FormatDescription> format;
        QCOMPARE(FormatDescription::createVideo(FormatDescription::VideoCodec::h264, 1728, 1080, format), MediaStatusCode::noError);
        assistant->setSourceVideoFormat(*format);
        const auto video = assistant->videoSettings();
        QVERIFY(video);
        QCOMPARE(video->codec, QStringLiteral("h264"));
        // The size comes from the source and not from the larger preset, so 1728 × 1080 is not
        // scaled up to 3840 × 2160.
        QCOMPARE(video->width, 1728);
        QCOMPARE(video->height, 1080);
        QVERIFY(video->averageBitRate > 0);
        const auto audio = assistant->audioSettings();
        QVERIFY(audio);
        QCOMPARE(audio->codec, QStringLiteral("aac"));
        QCOMPARE(audio->sampleRate, 44'100.0);
        QCOMPARE(FormatDescription::createVideo(FormatDescription::VideoCodec::h264, 0, 1080, format), MediaStatusCode::paramError);
    }

    void videoCopyWithTimingSharesPixels()
    {
        auto pixels = std::make_shared<PixelBuffer>(4, 2);
        const SampleBuffer frame = SampleBuffer::video(pixels, {MediaTime(1, 30), MediaTime(100, 1), MediaTime::invalid()});
        QVERIFY(frame.isValid());
        QVERIFY(!frame.sampleAttachments());
        // Duration and decode time are carried over by hand because the new timing replaces the
        // old one completely.
        const auto copy = frame.copyWithTiming({frame.duration(), MediaTime(5, 2), frame.decodeTimeStamp()});
        QVERIFY(copy);
        QCOMPARE(copy->presentationTimeStamp(), MediaTime(5, 2));
        // Comparing the pointers proves that the pixels are shared, which equal contents would
        // not.
        QCOMPARE(copy->imageBuffer().get(), pixels.get());
        // An empty sample buffer has nothing to retime, so the result is empty.
        QVERIFY(!SampleBuffer().copyWithTiming({}));
    }
};

QTEST_GUILESS_MAIN(MediaValuesTest)
#include "tst_mediavalues.moc"
