#pragma once

#include "platform/storage/Keychain.h"

#include <QHash>

// An in-memory keychain. Made unavailable, it behaves like a locked keychain or a desktop without
// a Secret Service: reads, writes and removals fail.
class FakeKeychain final : public Keychain
{
public:
    QCoro::Task<std::optional<QString>> readString(QString key) override;
    QCoro::Task<void> writeString(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    void setAvailable(bool available) { m_available = available; }
    // Reads and writes still work, removals fail: a keychain that refuses to delete the item.
    void setRemovalFails(bool fails) { m_removalFails = fails; }
    QHash<QString, QString> &items() { return m_items; }

private:
    QHash<QString, QString> m_items;
    bool m_available = true;
    bool m_removalFails = false;
};
