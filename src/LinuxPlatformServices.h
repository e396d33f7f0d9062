#pragma once

#include <memory>

// Every platform service of the application in its Linux implementation, installed for the
// lifetime of this object. Made on the GUI thread after the application object.
class LinuxPlatformServices
{
public:
    LinuxPlatformServices();
    ~LinuxPlatformServices();
    LinuxPlatformServices(const LinuxPlatformServices &) = delete;
    LinuxPlatformServices &operator=(const LinuxPlatformServices &) = delete;

    // Picks the Qt platform plugin for the session's views; before the application object is made.
    static void chooseViewPlatform();

private:
    struct Implementations;
    std::unique_ptr<Implementations> m_implementations;
};
