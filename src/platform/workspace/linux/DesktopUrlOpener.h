#pragma once

#include "platform/workspace/UrlOpener.h"

// Opens addresses through the desktop's default handler (xdg-open and friends).
class DesktopUrlOpener final : public UrlOpener
{
public:
    bool openUrl(const QUrl &url) override;
};
