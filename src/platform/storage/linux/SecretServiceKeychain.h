#pragma once

#include "platform/storage/Keychain.h"

// The keychain through QtKeychain (Secret Service), items under the application id as service.
// When no Secret Service answers, reads and writes fail; nothing is ever stored in clear text
// instead.
class SecretServiceKeychain final : public Keychain
{
public:
    QCoro::Task<std::optional<QString>> readString(QString key) override;
    QCoro::Task<void> writeString(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
};
