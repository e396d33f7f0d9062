#pragma once

#include <QObject>

// Cancels an operation from outside: the operation checks it where cancelling can take effect
// and may abort its network reply when it fires. Lives on the GUI thread.
class CancellationToken final : public QObject
{
    Q_OBJECT

public:
    void cancel();
    bool isCancelled() const { return m_cancelled; }

signals:
    void cancelled();

private:
    bool m_cancelled = false;
};
