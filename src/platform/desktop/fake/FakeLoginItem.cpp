#include "platform/desktop/fake/FakeLoginItem.h"

#include "diagnostics/TextError.h"

void FakeLoginItem::registerItem()
{
    ++m_registerCount;
    if (m_failsToRegister)
        throw TextError(QStringLiteral("login item cannot be registered"));
    m_status = Status::enabled;
}

void FakeLoginItem::unregisterItem()
{
    m_status = Status::notRegistered;
}
