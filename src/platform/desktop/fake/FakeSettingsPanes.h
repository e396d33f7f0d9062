#pragma once

#include "platform/desktop/SettingsPanes.h"

#include <QList>

// Records the pages asked for; whether they exist is the test's choice.
class FakeSettingsPanes final : public SettingsPanes
{
public:
    bool open(Pane pane) override
    {
        m_opened.append(pane);
        return m_available;
    }

    void setAvailable(bool available) { m_available = available; }
    const QList<Pane> &opened() const { return m_opened; }

private:
    bool m_available = true;
    QList<Pane> m_opened;
};
