#pragma once

#include "platform/desktop/LoginItem.h"

// A login item whose status tests set; registering can be made to fail.
class FakeLoginItem final : public LoginItem
{
public:
    Status status() override { return m_status; }
    void registerItem() override;
    void unregisterItem() override;

    void setStatus(Status status) { m_status = status; }
    void setFailsToRegister(bool fails) { m_failsToRegister = fails; }
    int registerCount() const { return m_registerCount; }

private:
    Status m_status = Status::notRegistered;
    bool m_failsToRegister = false;
    int m_registerCount = 0;
};
