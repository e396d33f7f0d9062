#pragma once

#include "platform/workspace/ApplicationIcons.h"

#include <QHash>

// Icons the test gives by identifier; no icon for any other.
class FakeApplicationIcons final : public ApplicationIcons
{
public:
    void setIcon(const QString &applicationIdentifier, const QImage &icon) { m_icons.insert(applicationIdentifier, icon); }

    QImage icon(const QString &applicationIdentifier, QSize size) override;

private:
    QHash<QString, QImage> m_icons;
};
