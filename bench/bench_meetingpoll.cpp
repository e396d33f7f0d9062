// One meeting-window poll over 200 windows: the title tests and the publication, on the fake
// shareable content (no X server round trip).

#include "BenchSupport.h"
#include "activity/ActivityRecorder.h"
#include "activity/MeetingWindows.h"
#include "base/PlatformService.h"
#include "platform/screen/fake/FakeShareableContent.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int windowCount = 200;

QList<ShareableWindow> desktopWindows()
{
    QList<ShareableWindow> windows;
    for (int index = 0; index < windowCount; ++index) {
        ShareableWindow window;
        window.windowID = uint32_t(index + 1);
        switch (index % 4) {
        case 0:
            window.title = QStringLiteral("Document %1 - Editor").arg(index);
            break;
        case 1:
            window.title = QStringLiteral("Meet - abc-defg-hi%1 - Chromium").arg(index);
            break;
        case 2:
            window.title = QStringLiteral("Slack - team-%1 - Huddle").arg(index);
            break;
        default:
            break;
        }
        windows.append(window);
    }
    windows[150].title = QStringLiteral("Zoom Meeting");
    return windows;
}

void BM_FindMeetingWindows(benchmark::State &state)
{
    const QList<ShareableWindow> windows = desktopWindows();
    for (auto _ : state)
        benchmark::DoNotOptimize(MeetingWindows::find(windows));
}
BENCHMARK(BM_FindMeetingWindows);

void BM_PollMeetingWindows(benchmark::State &state)
{
    FakeShareableContent content;
    for (const ShareableWindow &window : desktopWindows())
        content.setWindow(window);
    const PlatformService<ShareableContent>::Installation installed(&content);
    ActivityRecorder recorder;
    for (auto _ : state)
        QCoro::waitFor(recorder.pollMeetingWindows());
}
// Wall time includes the hop to the thread pool and back; CPU time is the figure that counts.
BENCHMARK(BM_PollMeetingWindows);

} // namespace

int main(int argc, char **argv)
{
    return BenchSupport::runBenchmarks(argc, argv);
}
