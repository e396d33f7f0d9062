#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// A string store in the user's keychain, one item per key. Used from the GUI thread.
class Keychain
{
public:
    virtual ~Keychain() = default;

    // The stored text, or nothing when there is no such item. Throws TextError when the keychain
    // cannot say (locked, unlock prompt dismissed, no Secret Service): that is not "no item".
    virtual QCoro::Task<std::optional<QString>> readString(QString key) = 0;
    // Replaces the item; throws TextError when the keychain does not take it.
    virtual QCoro::Task<void> writeString(QString key, QString value) = 0;
    // Removes the item; a missing item is not an error.
    virtual QCoro::Task<void> remove(QString key) = 0;
};
