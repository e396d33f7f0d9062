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
    // Gets a description of each notification posted here once the user responds to it (opens or
    // dismisses it), on the GUI thread. Replaces an earlier handler.
    virtual void setResponseHandler(std::function<void(const QString &notificationDescription)> handler) = 0;
};
