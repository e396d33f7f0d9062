#pragma once

#include "platform/mediafiles/AssetWriter.h"
#include "platform/media/CallbackQueue.h"
#include "platform/media/PcmBuffer.h"
#include "platform/media/SampleBuffer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// Helpers shared by the media tests: generated frames and tones, the GUI thread as a serial queue,
// and FFmpeg's command-line tools to look at what was written.
namespace MediaTestSupport {

// A frame whose colour changes with `index`, with a bar that moves, so that every frame differs.
SampleBuffer frame(int width, int height, int index, int fps);
// `frames` of a sine at `frequency` in the standard format, starting at phase position `offset`.
PcmBuffer tone(double sampleRate, int channels, double frequency, uint32_t frames, int64_t offset);
// Submits to the GUI thread's event loop.
CallbackQueue mainQueue();
// Returns once everything submitted to the GUI thread's event loop before the call has run.
void passMainQueue();
// Waits for finishWriting(); false after `timeoutMs`.
bool finishWriting(AssetWriter &writer, int timeoutMs = 60'000);
// Output of a command, with its exit status.
QByteArray run(const QString &program, const QStringList &arguments, int *exitCode = nullptr);
// The stream's entries as "key=value" lines (ffprobe -show_entries stream=...).
QString probeStream(const QString &path, const QString &streamSelector, const QString &entries);
double probeDuration(const QString &path);
// What `ffmpeg -v error -i FILE -f null -` says while decoding the whole file: nothing for a file
// that plays cleanly.
QString decodingErrors(const QString &path);
// The presentation times of the file's video frames in seconds, in presentation order.
std::vector<double> videoFrameTimes(const QString &path);
// The names of this process's threads that begin with `prefix` (the stop's are "corvane-...").
QStringList threadNames(const QString &prefix);
// The file's audio mixed to one channel at `sampleRate`.
std::vector<float> decodeAudio(const QString &path, int sampleRate);
// Strength of `frequency` in samples[from, to) (Goertzel, normalised to the window's length).
double toneLevel(const std::vector<float> &samples, int sampleRate, double frequency, double from, double to);

} // namespace MediaTestSupport
