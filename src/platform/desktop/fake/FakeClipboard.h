#pragma once

#include "platform/desktop/Clipboard.h"

// A clipboard of its own, not the desktop's.
class FakeClipboard final : public Clipboard
{
public:
    void setString(const QString &text) override { m_text = text; }
    QString string() const override { return m_text; }

private:
    QString m_text;
};
