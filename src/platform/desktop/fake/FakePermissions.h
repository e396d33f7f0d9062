#pragma once

#include "platform/desktop/Permissions.h"

#include <QList>

// Grants or refuses every request at once, as the test set it; keeps what was asked.
class FakePermissions final : public Permissions
{
public:
    void request(Permission permission, std::function<void(bool granted)> completion) override;

    void setGrants(bool grants) { m_grants = grants; }
    const QList<Permission> &requested() const { return m_requested; }

private:
    bool m_grants = true;
    QList<Permission> m_requested;
};
