// An hour of two 48 kHz stereo sources scheduled and rendered: the spool keeps peak memory flat
// (the audio itself is 2.7 GB).
#include "BenchSupport.h"

#include "platform/audio/linux/SpoolingOfflineMixer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

namespace {

// One hour is 172,800,000 frames per source; at 4 bytes, 2 channels and 2 sources that makes the
// 2,765 MB printed below.
constexpr int64_t seconds = 60 * 60;
constexpr double sourceRate = 48'000;

void scheduleAndRenderAnHour(benchmark::State &state)
{
    for (auto _ : state) {
        SpoolingOfflineMixer mixer;
        // The output rate differs from the sources' 48 kHz, so rendering includes resampling. 4096
        // is also the most the loop below asks for in one call.
        mixer.enableManualRenderingMode(PcmFormat::standard(44'100, 2), 4096);
        auto system = mixer.attachPlayerNode(PcmFormat::standard(sourceRate, 2));
        auto microphone = mixer.attachPlayerNode(PcmFormat::standard(sourceRate, 2));
        auto buffer = PcmBuffer::create(PcmFormat::standard(sourceRate, 2), 1024);
        buffer->setFrameLength(1024);
        // Blocks of 1024 frames fit the hour exactly: 168,750 of them, with no partial one at the
        // end.
        for (int64_t s = 0; s < int64_t(sourceRate) * seconds; s += 1024) {
            for (int c = 0; c < 2; ++c)
                for (uint32_t f = 0; f < 1024; ++f)
                    buffer->floatChannelData(c)[f] = float(0.2 * std::sin(double(s + f) * 0.05));
            system->scheduleBuffer(*buffer, AudioTime::atSampleTime(s, sourceRate));
            microphone->scheduleBuffer(*buffer, AudioTime::atSampleTime(s, sourceRate));
        }
        // A peak never falls, so this reading, taken before rendering, shows how much of the final
        // one scheduling alone had reached.
        const double afterScheduling = BenchSupport::peakResidentMegabytes();

        mixer.start();
        system->play();
        microphone->play();
        auto out = PcmBuffer::create(mixer.manualRenderingFormat(), 4096);
        const int64_t target = int64_t(44'100) * seconds;
        // The last call asks only for what is left, so the position ends on the target: after
        // 38,759 full blocks, 3,136 frames remain of 158,760,000.
        while (mixer.manualRenderingSampleTime() < target)
            mixer.renderOffline(uint32_t(std::min<int64_t>(4096, target - mixer.manualRenderingSampleTime())), *out);

        const double peak = BenchSupport::peakResidentMegabytes();
        state.counters["peak_rss_mb"] = peak;
        state.counters["rss_after_scheduling_mb"] = afterScheduling;
        std::printf("60 min of two 48 kHz stereo sources: peak RSS %.0f MB (target < 300 MB; in memory it would be 2,765 MB)\n", peak);
    }
}

} // namespace

BENCHMARK(scheduleAndRenderAnHour)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
