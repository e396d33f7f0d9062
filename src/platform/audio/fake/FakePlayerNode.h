#pragma once

#include "platform/audio/OfflineMixer.h"
#include "platform/audio/PlayerNode.h"

#include <QObject>
#include <QString>

#include <mutex>
#include <optional>
#include <vector>

// A player node that records what was scheduled on it.
class FakePlayerNode final : public QObject, public PlayerNode
{
    Q_OBJECT

public:
    struct Scheduled
    {
        uint32_t frameLength;
        AudioTime when;
        PcmFormat format;
    };

    explicit FakePlayerNode(const PcmFormat &format) : m_format(format) {}

    void scheduleBuffer(const PcmBuffer &buffer, const AudioTime &when) override;
    void play() override;
    void stop() override;
    bool isPlaying() const override;

    // Script: scheduling throws TextError with `error` from now on (a spool that the disk refuses).
    void failScheduling(QString error);

    PcmFormat connectionFormat() const { return m_format; }
    void setObserver(OfflineMixer::ScheduledAudioObserver observer);
    std::vector<Scheduled> scheduled() const;

signals:
    // After each scheduled buffer, on the scheduling thread.
    void bufferScheduled();

private:
    PcmFormat m_format;
    mutable std::mutex m_mutex;
    std::vector<Scheduled> m_scheduled;
    std::optional<QString> m_schedulingError;
    OfflineMixer::ScheduledAudioObserver m_observer;
    bool m_playing = false;
};
