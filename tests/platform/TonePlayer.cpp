/*
 * Generates the whole sine up front and pipes it to a pacat child process, which the destructor
 * kills.
 */
#include "TonePlayer.h"

#include <QByteArray>

#include <cmath>

TonePlayer::TonePlayer(const QString &sink, double frequency)
{
    m_process.start(QStringLiteral("pacat"), {QStringLiteral("--playback"), QStringLiteral("--device=") + sink, QStringLiteral("--raw"),
                                              QStringLiteral("--format=float32le"), QStringLiteral("--rate=44100"),
                                              QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20")});
    m_process.waitForStarted();
    constexpr int frames = 44'100 * 30;
    QByteArray samples(frames * int(sizeof(float)), Qt::Uninitialized);
    auto *data = reinterpret_cast<float *>(samples.data());
    for (int i = 0; i < frames; ++i)
        data[i] = float(0.5 * std::sin(2 * M_PI * frequency * i / 44'100));
    // This only fills QProcess's buffer with about 5.3 MB; the event loop must run to pass the
    // rest on to pacat.
    m_process.write(samples);
}

TonePlayer::~TonePlayer()
{
    m_process.kill();
    m_process.waitForFinished();
}
