#pragma once

#include <QObject>
#include <QTimer>

// Watches the GNOME portal's "Screen Share" dialog through the accessibility tree and answers it
// as a user would: shares the first monitor, or cancels. The tree is read on a timer of the event
// loop, since the desktop's dialog raises no event that this process could wait for.
class ScreenShareDialog : public QObject
{
    Q_OBJECT

public:
    enum class Answer { shareMonitor, cancel };

    explicit ScreenShareDialog(Answer answer);

    // Whether the dialog was answered (each watcher answers one).
    int answered() const { return m_answered; }

signals:
    void answeredChanged();

private:
    void look();

    Answer m_answer;
    QTimer m_timer;
    int m_answered = 0;
};
