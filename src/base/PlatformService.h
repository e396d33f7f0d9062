#pragma once

#include <atomic>

// The process-wide implementation of one platform interface. The application installs the Linux
// implementations at start-up; tests install fakes. The installer owns the object and keeps it alive
// while it is installed.
template <typename Interface>
class PlatformService
{
public:
    PlatformService() = delete;

    static Interface *get() { return slot().load(std::memory_order_acquire); }
    static void install(Interface *implementation) { slot().store(implementation, std::memory_order_release); }

    // Installs for the lifetime of the guard, then puts back what was installed before.
    class Installation
    {
    public:
        explicit Installation(Interface *implementation) : m_previous(get()) { install(implementation); }
        ~Installation() { install(m_previous); }
        Installation(const Installation &) = delete;
        Installation &operator=(const Installation &) = delete;

    private:
        Interface *m_previous;
    };

private:
    static std::atomic<Interface *> &slot()
    {
        static std::atomic<Interface *> implementation{nullptr};
        return implementation;
    }
};
