#pragma once

class QUrl;

// Opens addresses in the user's default browser.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;

    // Whether the desktop accepted the address.
    virtual bool openUrl(const QUrl &url) = 0;
};
