#pragma once

#include <QString>

#include <optional>

// The ScreenCast portal's restore tokens, kept in the settings under a key for what they restore
// (the picker's last display or window, a meeting application's window). A token serves once:
// each session started with it returns the next one.
class ScreenCastRestoreTokens
{
public:
    std::optional<QString> token(const QString &key) const;
    void store(const QString &key, const QString &token);
    // Only for a token that the portal refused, never for a failure of the bus or the stream.
    void drop(const QString &key);

    // The settings group that holds them.
    static constexpr const char *group = "ScreenCastRestoreTokens";
};
