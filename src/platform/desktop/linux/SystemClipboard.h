#pragma once

#include "platform/desktop/Clipboard.h"

// The desktop's clipboard (not the primary selection).
class SystemClipboard final : public Clipboard
{
public:
    void setString(const QString &text) override;
    QString string() const override;
};
