// Screen capture on the test desktop (run under scripts/test-session.sh): a 1920x1080 display
// streamed at 30 fps for 60 s against `ffmpeg -f x11grab` grabbing the same display to a null
// output at the same rate, in the same run; and listing the shareable content with 200 windows.
#include "BenchSupport.h"

#include "platform/screen/linux/X11CaptureStream.h"
#include "platform/screen/linux/X11ShareableContent.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QThread>

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

using namespace BenchSupport;

namespace {

constexpr int seconds = 60;

void streamDisplay(benchmark::State &state)
{
    X11ShareableContent content;
    const ShareableDisplay display = content.current().displays.first();
    X11CaptureStreamFactory streams(nullptr);

    for (auto _ : state) {
        StreamConfiguration configuration;
        // The stream takes the display's full size, and ffmpeg gets the same two numbers as
        // -video_size, so both grab the same area.
        configuration.width = int(display.frame.width());
        configuration.height = int(display.frame.height());
        auto stream = streams.createStream(ContentFilter::displayExcluding(display, {}, {}), configuration, nullptr);
        // Atomic because frames are counted while this thread sleeps, and therefore on another
        // one.
        std::atomic<int> delivered = 0;
        // The consumer lets go of each frame at once, as a ready encoder input would.
        stream->addStreamOutput(StreamOutputType::screen, [&delivered](const SampleBuffer &, StreamOutputType) { ++delivered; },
                                [](std::function<void()> work) { work(); });
        // Read before the capture starts, so setting it up counts too, just as ffmpeg's own start
        // does.
        const double before = processCpuSeconds();
        QCoro::waitFor(stream->startCapture());
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        stream->stopCapture([](const std::optional<QString> &) {});
        const double ourCpu = processCpuSeconds() - before;
        // The cast is unchecked: it relies on X11CaptureStreamFactory making X11CaptureStream
        // objects.
        const int64_t dropped = static_cast<X11CaptureStream &>(*stream).droppedFrameCount();

        // -t ends the grab after the same 60 s, and the null output discards the frames, as our
        // consumer does.
        const double ffmpegCpu = runFfmpeg({QStringLiteral("-f"), QStringLiteral("x11grab"), QStringLiteral("-framerate"), QString::number(fps),
                                            QStringLiteral("-video_size"), QStringLiteral("%1x%2").arg(configuration.width).arg(configuration.height),
                                            QStringLiteral("-i"), qEnvironmentVariable("DISPLAY"), QStringLiteral("-t"), QString::number(seconds),
                                            QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});

        // Both sides run at the pace of the display, so the speed is given as 1.0 and only the CPU
        // times are compared.
        reportAgainstFfmpeg(state, ourCpu, ffmpegCpu, 1.0);
        state.counters["frames"] = delivered.load();
        state.counters["dropped"] = double(dropped);
        std::printf("display 1080p30 for 60 s: %d frames, %lld dropped by the stream; %.2f CPU s against ffmpeg x11grab %.2f CPU s, "
                    "ratio %.2f (target <= 1.1)\n",
                    delivered.load(), static_cast<long long>(dropped), ourCpu, ffmpegCpu, ourCpu / ffmpegCpu);
    }
}

// 200 framed, titled windows of another client, as a busy desktop has.
class ManyWindows
{
public:
    // Opens a second connection to the display named by DISPLAY, so that to the X server the
    // windows belong to a client other than the one listing them.
    explicit ManyWindows(int count) : m_connection(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const auto atom = [this](const char *name) {
            // Waits for the server's answer, one round trip per name. The 0 asks for the atom to
            // be created if no one has used the name yet. xcb allocates the reply and leaves
            // freeing it to the caller.
            auto *reply = xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name), nullptr);
            const xcb_atom_t value = reply->atom;
            free(reply);
            return value;
        };
        const xcb_atom_t netWmName = atom("_NET_WM_NAME"), utf8 = atom("UTF8_STRING"), netWmPid = atom("_NET_WM_PID");
        const uint32_t pid = uint32_t(QCoreApplication::applicationPid());
        for (int i = 0; i < count; ++i) {
            const xcb_window_t window = xcb_generate_id(m_connection);
            // Gives every window a colour of its own; the largest value for 200 windows, 199 *
            // 0x010203, still fits in 24 bits.
            const uint32_t background = uint32_t(i * 0x010203);
            // Spreads the windows in steps of 7 and 5 pixels: window 199 lies at 1393, 195. The
            // remainders keep x below 1600 and y below 800, so each 300x200 window stays inside a
            // 1920x1080 display.
            xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(i * 7 % 1600), int16_t(i * 5 % 800), 300, 200,
                              0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, &background);
            // The dash is not ASCII, so the title needs the UTF8_STRING type, and its length is
            // passed in bytes, not characters.
            const QByteArray title = QStringLiteral("Window %1 — document.txt").arg(i).toUtf8();
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, netWmName, utf8, 8, uint32_t(title.size()), title.constData());
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, 15, "editor\0Editor\0");
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, netWmPid, XCB_ATOM_CARDINAL, 32, 1, &pid);
            xcb_map_window(m_connection, window);
        }
        // xcb only queues these requests. Nothing else is sent on this connection, so without the
        // flush the windows might never appear.
        xcb_flush(m_connection);
    }
    // The X server destroys a client's windows when its connection closes, so they need no
    // destroying one by one.
    ~ManyWindows() { xcb_disconnect(m_connection); }

private:
    xcb_connection_t *m_connection;
};

void listShareableContent(benchmark::State &state)
{
    const int count = int(state.range(0));
    ManyWindows windows(count);
    X11ShareableContent content;
    // New windows take a while to show up in the list, as a window manager has to frame them
    // first. Polls every 20 ms, for at least 10 s before giving up; the benchmark then runs
    // anyway, and the "windows" counter tells how many were there.
    for (int i = 0; i < 500 && content.current().windows.size() < count; ++i)
        QThread::msleep(20);
    // Declared outside the loop so that the count of the last listing can be reported after it.
    qsizetype listed = 0;
    for (auto _ : state) {
        listed = content.current().windows.size();
        benchmark::DoNotOptimize(listed);
    }
    state.counters["windows"] = double(listed);
}

} // namespace

// The argument 200 arrives as state.range(0), the number of windows to open. Benchmarks run in the
// order they are registered, so these windows are gone again before the display is streamed.
BENCHMARK(listShareableContent)->Arg(200)->Unit(benchmark::kMillisecond);
// A single iteration, since each one already takes a minute of capture and another of ffmpeg.
BENCHMARK(streamDisplay)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
