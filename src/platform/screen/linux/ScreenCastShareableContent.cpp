/*
 * Answers whether displays can be shared by asking the portal for its source types, remembering a
 * yes but not a no, and leaves the listing of windows and displays to the wrapped reader.
 */
#include "platform/screen/linux/ScreenCastShareableContent.h"

#include "platform/screen/linux/ScreenCastSession.h"

ScreenCastShareableContent::ScreenCastShareableContent(std::unique_ptr<ShareableContent> content, PortalAddress portal)
    : m_content(std::move(content)), m_portal(std::move(portal))
{
}

bool ScreenCastShareableContent::hasScreenCaptureAccess()
{
    if (m_portalFound.load())
        return true;
    // Blocks on the portal; two threads arriving together both ask, which merely repeats the read.
    const std::optional<ScreenCastCapabilities> capabilities = ScreenCastCapabilities::read(m_portal);
    const bool found = capabilities && capabilities->offers(ScreenCastCapabilities::monitor);
    m_portalFound.store(found);
    return found;
}

ShareableContentSnapshot ScreenCastShareableContent::current(const ShareableContentQuery &query)
{
    return m_content->current(query);
}
