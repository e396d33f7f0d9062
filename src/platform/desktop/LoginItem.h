#pragma once

// Whether this application starts when the user logs in.
class LoginItem
{
public:
    enum class Status {
        notRegistered,
        enabled,
        // Registered, but switched off by the user in the desktop's start-up settings.
        requiresApproval,
        // Registered for a program that no longer exists.
        notFound,
    };

    virtual ~LoginItem() = default;

    virtual Status status() = 0;
    // Throws TextError when the registration cannot be written.
    virtual void registerItem() = 0;
    // Throws TextError when the registration cannot be removed; a missing one is not an error.
    virtual void unregisterItem() = 0;
};
