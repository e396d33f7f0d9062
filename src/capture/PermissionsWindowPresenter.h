#pragma once

// Brings the permissions window to the front; the application delegate provides it.
class PermissionsWindowPresenter
{
public:
    virtual ~PermissionsWindowPresenter() = default;
    virtual void showPermissionsWindow() = 0;
};
