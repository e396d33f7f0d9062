#include "platform/desktop/fake/FakePermissions.h"

void FakePermissions::request(Permission permission, std::function<void(bool granted)> completion)
{
    m_requested.append(permission);
    completion(m_grants);
}
