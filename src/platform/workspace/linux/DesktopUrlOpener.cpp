/*
 * Hands the address to QDesktopServices and returns its answer unchanged.
 */
#include "platform/workspace/linux/DesktopUrlOpener.h"

#include <QDesktopServices>
#include <QUrl>

bool DesktopUrlOpener::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}
