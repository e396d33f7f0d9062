#pragma once

#include "platform/workspace/UrlOpener.h"

#include <QList>
#include <QUrl>

// Records the addresses instead of opening them.
class FakeUrlOpener final : public UrlOpener
{
public:
    bool openUrl(const QUrl &url) override;

    const QList<QUrl> &openedUrls() const { return m_urls; }

private:
    QList<QUrl> m_urls;
};
