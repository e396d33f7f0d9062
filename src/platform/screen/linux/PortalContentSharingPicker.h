#pragma once

#include "platform/screen/ContentSharingPickerBase.h"
#include "platform/screen/linux/ScreenCastSources.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <memory>

// The content-sharing picker of a Wayland session: the desktop's own ScreenCast dialog, which
// offers the displays and windows that the configuration allows (an application becomes one of its
// windows). The desktop restores the last choice without asking where it keeps the token for it.
// The chosen filter names the started session, which the stream or screenshot of it takes over.
// The desktop's dialog cannot leave particular windows or applications out.
class PortalContentSharingPicker : public ContentSharingPickerBase
{
public:
    explicit PortalContentSharingPicker(ScreenCastSources &sources);
    ~PortalContentSharingPicker() override;

    // The key of the picker's restore token.
    static QString tokenKey() { return QStringLiteral("picker"); }
    // The filter that names a started source kept under `id`.
    static ContentFilter filterOf(uint32_t id, const ScreenCastSession::Stream &stream, QSize size);

protected:
    void show(ShareableContentStyle style) override;
    void close() override;

private:
    QCoro::Task<void> pick(uint64_t presentation, uint32_t types);

    ScreenCastSources &m_sources;
    // Each presentation's number; an answer for an earlier one (closed meanwhile) is dropped.
    uint64_t m_presentation = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
