/*
 * Appends each address in call order and reports it as accepted.
 */
#include "platform/workspace/fake/FakeUrlOpener.h"

bool FakeUrlOpener::openUrl(const QUrl &url)
{
    m_urls.append(url);
    return true;
}
