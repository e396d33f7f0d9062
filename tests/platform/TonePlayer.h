#pragma once

#include <QProcess>
#include <QString>

// Plays a sine into a PulseAudio sink through pacat while it lives (thirty seconds at most).
class TonePlayer
{
public:
    TonePlayer(const QString &sink, double frequency);
    ~TonePlayer();
    TonePlayer(const TonePlayer &) = delete;
    TonePlayer &operator=(const TonePlayer &) = delete;

private:
    QProcess m_process;
};
