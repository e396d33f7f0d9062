#pragma once

#include "platform/mediafiles/AssetWriter.h"
#include "platform/mediafiles/OutputSettings.h"
#include "platform/media/PixelBuffer.h"

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

// Shared by the media benchmarks: screen-like frames, CPU clocks and the ffmpeg reference run.
namespace BenchSupport {

constexpr int width = 1920;
constexpr int height = 1080;
constexpr int fps = 30;

// A cycle of distinct screen-like frames: flat panels, text-like detail and a moving window.
std::vector<std::shared_ptr<const PixelBuffer>> screenFrames(int count);
// The settings the capture engine uses for a 1080p recording.
VideoSettings videoSettings();
// CPU seconds (user + system) of this process, and of its waited-for children.
double processCpuSeconds();
double childrenCpuSeconds();
double peakResidentMegabytes();
// The resident size now.
double residentMegabytes();
// Starts the peak over from the resident size now (Linux's clear_refs), to measure one phase.
void resetPeakResident();
// Prints the machine's load averages and core count (the machine is shared; figures depend on it).
void printLoad();
// ffmpeg's libx264 options equal to the writer's.
QStringList x264Arguments(const VideoSettings &settings);
// Runs ffmpeg with `arguments`, writing `input` to its standard input; the CPU seconds it used.
// With `niceIncrement`, ffmpeg runs at that much lower a priority, as the work it is compared with.
double runFfmpeg(const QStringList &arguments, const std::function<void(QIODevice &)> &writeInput = {}, int niceIncrement = 0);
void waitForFinish(AssetWriter &writer);
// The counters every comparison with ffmpeg reports.
void reportAgainstFfmpeg(benchmark::State &state, double cpuSeconds, double ffmpegCpuSeconds, double realTimeFactor);
// Runs the registered benchmarks inside a Qt application (ffmpeg runs through QProcess).
int runBenchmarks(int argc, char **argv);

} // namespace BenchSupport
