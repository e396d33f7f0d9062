#pragma once

#include <functional>

// Asks for the privacy permissions that the application's checks read. What asking means is the
// desktop's: it may open a settings page or switch a service on. Used from the GUI thread.
class Permissions
{
public:
    enum class Permission { screenCapture, accessibility, microphone, speechRecognition };

    virtual ~Permissions() = default;

    // Asks for `permission`; `completion` gets, on the GUI thread, whether it is granted afterwards.
    virtual void request(Permission permission, std::function<void(bool granted)> completion) = 0;
};
