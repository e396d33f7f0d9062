#pragma once

#include <QString>

#include <functional>

// Notifications shown by the desktop's notification server. Used from the GUI thread.
class Notifications
{
public:
    virtual ~Notifications() = default;

    // Finds out whether notifications can be shown; `completion` gets the answer later, on the GUI
    // thread. Never asks the user.
    virtual void requestAuthorization(std::function<void(bool granted)> completion) = 0;
    // Shows a notification now; one that cannot be shown is logged and dropped.
    virtual void postLocalNotification(const QString &title, const QString &body) = 0;
};
