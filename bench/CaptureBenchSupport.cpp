/*
 * Surrounds a recording with something to record and with instruments to measure it. MovingContent
 * draws on the display and PulseSine feeds a sound sink, each for as long as the object lives.
 * EngineObserver notes the time and memory at each state change, while ThreadSampler reads /proc
 * on a thread of its own. The two remembering factories pass calls on to an inner factory and keep
 * non-owning references to what it made, so their answers depend on the engine still holding those
 * objects.
 */
#include "CaptureBenchSupport.h"

#include "BenchSupport.h"

#include "platform/media/FormatDescription.h"
#include "platform/mediafiles/OutputSettingsAssistant.h"
#include "platform/mediafiles/linux/FfmpegWriterInput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <vector>

#include <unistd.h>

namespace CaptureBenchSupport {

int secondsFromEnvironment(const char *variable, int fallback)
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue(variable, &ok);
    // Unset, non-numeric, zero and negative values all give the fallback: "20" is 20, while "0"
    // and "-5" are not taken.
    return ok && seconds > 0 ? seconds : fallback;
}

VideoSettings engineVideoSettings(int width, int height)
{
    auto assistant = OutputSettingsAssistant::forPreset(OutputSettingsAssistant::Preset::p3840x2160);
    std::optional<FormatDescription> format;
    FormatDescription::createVideo(FormatDescription::VideoCodec::h264, width, height, format);
    assistant->setSourceVideoFormat(*format);
    VideoSettings settings = *assistant->videoSettings();
    // Set again after the assistant's answer, so the result has the requested size whatever the
    // 3840×2160 preset proposes.
    settings.width = width;
    settings.height = height;
    settings.colorProperties = {VideoColor::itur709, VideoColor::itur709, VideoColor::itur709};
    return settings;
}

// The thread starts during construction and reads the stop flag at once, so m_thread has to stay
// the last member declared, after the atomics it uses.
MovingContent::MovingContent() : m_thread([this] { run(); }) {}

MovingContent::~MovingContent()
{
    // run() looks at the flag once a tick, so the join can take about 33 ms. Destroying a thread
    // that was not joined would end the program.
    m_stop = true;
    m_thread.join();
}

void MovingContent::run()
{
    constexpr int width = 1280, height = 720;
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    const uint32_t windowValues[] = {0xffffff};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 320, 180, width, height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL, windowValues);
    xcb_map_window(connection, window);
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, window, 0, nullptr);

    const auto fill = [&](uint32_t colour, const std::vector<xcb_rectangle_t> &rectangles) {
        xcb_change_gc(connection, gc, XCB_GC_FOREGROUND, &colour);
        xcb_poly_fill_rectangle(connection, window, gc, uint32_t(rectangles.size()), rectangles.data());
    };
    auto next = std::chrono::steady_clock::now();
    for (int tick = 0; !m_stop; ++tick) {
        const auto t = int16_t(tick);
        // A band of colour scrolling down the background.
        fill(0xf0f0f0, {{0, 0, width, height}});
        // The band moves 6 pixels a tick and is back at the top after 120 ticks (120 * 6 = 720).
        // The colour step never carries between channels: at 63 steps it reaches 0x9e7f80.
        fill(uint32_t(0x204080 + (tick % 64) * 0x020100), {{0, int16_t((t * 6) % height), width, 90}});
        // Text-like words in lines that scroll up two pixels a frame.
        std::vector<xcb_rectangle_t> words;
        for (int line = 0; line < 40; ++line) {
            const int y = (line * 18 - tick * 2) % height;
            // Words start 62 pixels apart and are 30 to 54 wide, so at least 8 pixels of
            // background stay between them.
            for (int word = 0; word < 14; ++word)
                words.push_back({int16_t(40 + word * 62 + (line * 13) % 20), int16_t(y < 0 ? y + height : y), uint16_t(30 + (line * 7 + word * 11) % 25), 9});
        }
        fill(0x202020, words);
        // A square sweeping across.
        fill(0xd03030, {{int16_t((t * 12) % (width - 200)), 260, 200, 200}});
        // xcb buffers requests; without the flush the tick's drawing could stay in the client
        // during the sleep.
        xcb_flush(connection);
        timespec cpu{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        // Published once a tick, so cpuSeconds() can lag by the work of the tick in progress.
        m_cpuSeconds = double(cpu.tv_sec) + double(cpu.tv_nsec) / 1e9;
        // Counted from the previous deadline and not from now, so one late tick does not delay the
        // later ones.
        next += std::chrono::microseconds(33'333);
        std::this_thread::sleep_until(next);
    }
    xcb_disconnect(connection);
}

PulseSine::PulseSine(const QString &sink, int frequency)
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("load-module"), QStringLiteral("module-sine"), QStringLiteral("sink=") + sink,
                                          QStringLiteral("frequency=") + QString::number(frequency)});
    if (!pactl.waitForFinished() || pactl.exitCode() != 0)
        throw std::runtime_error("pactl could not load module-sine; run under scripts/test-session.sh");
    // pactl prints the index of the loaded module, which the destructor needs to unload this one
    // and no other.
    m_module = QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
}

PulseSine::~PulseSine()
{
    QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("unload-module"), m_module});
}

void EngineObserver::captureEngineDidChangeState(CaptureEngine &engine, const CaptureEngineState &state)
{
    if (state.value() == CaptureEngineState::Case::settingUpComposition && !keepTemporaryFileAt.isEmpty()) {
        // link() refuses an existing target, so the file of an earlier run goes first. A hard link
        // copies no data and outlives the removal of the engine's own name, but both paths must be
        // on one file system.
        QFile::remove(keepTemporaryFileAt);
        if (link(QFile::encodeName(engine.temporaryFilePath()).constData(), QFile::encodeName(keepTemporaryFileAt).constData()) != 0)
            throw std::runtime_error("could not keep the temporary file");
    }
    m_last = state;
    // Recording reports update m_last but open no stage, so they do not appear in the printed
    // times.
    if (state.value() != CaptureEngineState::Case::recording)
        m_stages.push_back({state.value(), std::chrono::steady_clock::now(), BenchSupport::residentMegabytes()});
}

void EngineObserver::printStageTimes() const
{
    // Indexed by the enumerator's integer value: a change to CaptureEngineState::Case needs the
    // same change here, in the same order.
    static const char *const names[] = {"completed", "notRecording", "recording", "stoppingAudioCapture", "stoppingStreamCapture",
                                        "markingVideoAsFinished", "finishingWritingVideo", "waitingForVideoToWrite",
                                        "settingUpComposition", "writingToComposition", "finishingWritingComposition",
                                        "waitingForCompositionToWrite"};
    // A stage lasts until the next report, so the last one has no line: three reports print two.
    // Adding 1 to i, not subtracting it from size(), keeps an empty list from wrapping around.
    for (size_t i = 0; i + 1 < m_stages.size(); ++i)
        std::printf("  stage %-29s %7.3f s, %4.0f MB resident when it began\n", names[int(m_stages[i].state)],
                    std::chrono::duration<double>(m_stages[i + 1].began - m_stages[i].began).count(), m_stages[i].residentMegabytes);
}

ThreadSampler::ThreadSampler()
{
    // The baseline is taken before the thread exists. m_threads has no lock: the constructor, the
    // thread and stop() touch it strictly in turn, so read the figures only after stop().
    sample(true);
    m_thread = std::thread([this] {
        while (!m_stop.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            sample(false);
        }
    });
}

ThreadSampler::~ThreadSampler()
{
    stop();
}

void ThreadSampler::stop()
{
    // The destructor calls stop() again after an explicit call; the joined thread makes that
    // second call do nothing.
    if (!m_thread.joinable())
        return;
    m_stop = true;
    m_thread.join();
    sample(false);
}

void ThreadSampler::sample(bool first)
{
    const double ticks = double(sysconf(_SC_CLK_TCK));
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task + QStringLiteral("/stat")));
        // A thread can end between the listing and the opening; its entry then keeps the values of
        // its last sample.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // A thread's name may itself hold spaces and parentheses, so it reaches from the first
        // opening one to the last closing one.
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // After the name: state, then 10 fields up to utime and stime (fields 14 and 15).
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 13)
            continue;
        // The list begins with field 3, the state, which puts fields 14 and 15 at indexes 11 and
        // 12. At 100 ticks a second, 250 ticks are 2.5 s.
        const double seconds = (fields[11].toDouble() + fields[12].toDouble()) / ticks;
        Thread &thread = m_threads[task.toInt()];
        thread.name = line.mid(open + 1, close - open - 1).toStdString();
        // A negative start marks a new entry. A thread present at the baseline counts from there
        // (4.0 s to 5.5 s gives 1.5 s); one first seen later counts from 0, including what it used
        // before that sample.
        if (thread.startSeconds < 0)
            thread.startSeconds = first ? seconds : 0;
        thread.lastSeconds = seconds;
    }
    m_peakResident = std::max(m_peakResident, BenchSupport::residentMegabytes());
}

std::map<std::string, double> ThreadSampler::cpuSecondsByName() const
{
    std::map<std::string, double> byName;
    // Threads that share a name are added together, under the name each had when last sampled.
    for (const auto &[id, thread] : m_threads)
        byName[thread.name] += thread.lastSeconds - thread.startSeconds;
    return byName;
}

double ThreadSampler::peakResidentMegabytes() const
{
    return m_peakResident;
}

std::unique_ptr<CaptureStream> RememberingStreamFactory::createStream(const ContentFilter &filter, const StreamConfiguration &configuration,
                                                                      CaptureStreamDelegate *delegate)
{
    std::unique_ptr<CaptureStream> stream = m_inner.createStream(filter, configuration, delegate);
    // The caller owns the stream, so lastStream() may be used only while the caller keeps it.
    m_last = stream.get();
    return stream;
}

std::shared_ptr<AssetWriterInput> RememberingMediaFactory::makeWriterInput(const AssetWriterInput::Settings &settings)
{
    std::shared_ptr<AssetWriterInput> input = m_inner.makeWriterInput(settings);
    if (std::holds_alternative<VideoSettings>(settings))
        m_videoInputs.push_back(input);
    return input;
}

// The engine makes the recording's video input first and marks it real time before it writes.
size_t RememberingMediaFactory::recordingQueuePeak() const
{
    for (const auto &weak : m_videoInputs) {
        // An input already destroyed, or of another type, gives null here and is passed over. Read
        // the peak while the engine still holds the input; afterwards the result is 0.
        const auto input = std::dynamic_pointer_cast<FfmpegWriterInput>(weak.lock());
        if (input && input->expectsMediaDataInRealTime())
            return input->peakQueueDepth();
    }
    return 0;
}

size_t RememberingMediaFactory::recordingQueueCapacity() const
{
    // Picks its input by the same rule as recordingQueuePeak(), so the two figures can be set
    // against each other.
    for (const auto &weak : m_videoInputs) {
        const auto input = std::dynamic_pointer_cast<FfmpegWriterInput>(weak.lock());
        if (input && input->expectsMediaDataInRealTime())
            return input->queueCapacity();
    }
    return 0;
}

} // namespace CaptureBenchSupport
