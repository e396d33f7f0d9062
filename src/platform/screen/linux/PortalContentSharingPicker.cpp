/*
 * Opens the desktop's ScreenCast dialog and turns its answer into a content filter. show() works
 * out which kinds of source to ask for and starts pick(), a coroutine that waits for the answer,
 * finds the source's size, hands the source to the shared ScreenCastSources and reports a filter
 * carrying the id it got back. Since the wait can outlast a presentation or the picker itself,
 * pick() checks for both before it reports anything.
 */
#include "platform/screen/linux/PortalContentSharingPicker.h"

#include "diagnostics/DescribedError.h"
#include "platform/screen/linux/PortalCaptureStream.h"

PortalContentSharingPicker::PortalContentSharingPicker(ScreenCastSources &sources) : m_sources(sources) {}

PortalContentSharingPicker::~PortalContentSharingPicker()
{
    *m_alive = false;
}

ContentFilter PortalContentSharingPicker::filterOf(uint32_t id, const ScreenCastSession::Stream &stream, QSize size)
{
    // Any source type other than a window is treated as a display. A display at (1920, 0) sized
    // 2560x1440 keeps that rectangle, while an 800x600 window gets (0, 0, 800, 600).
    if (stream.sourceType == ScreenCastCapabilities::window) {
        ShareableWindow window;
        window.windowID = id;
        window.frame = QRectF(QPointF(0, 0), QSizeF(size));
        window.isOnScreen = true;
        return ContentFilter::desktopIndependentWindow(window);
    }
    return ContentFilter::displayExcluding(ShareableDisplay{id, QRectF(QPointF(stream.position), QSizeF(size)), 1.0}, {}, {});
}

void PortalContentSharingPicker::show(ShareableContentStyle)
{
    const ContentSharingPickerConfiguration configuration = this->configuration().value_or(ContentSharingPickerConfiguration());
    const ContentSharingPickerModes windowModes(int(ContentSharingPickerMode::singleWindow) | int(ContentSharingPickerMode::multipleWindows)
                                                | int(ContentSharingPickerMode::singleApplication)
                                                | int(ContentSharingPickerMode::multipleApplications));
    uint32_t types = 0;
    if (configuration.allowedPickerModes.testFlag(ContentSharingPickerMode::singleDisplay))
        types |= ScreenCastCapabilities::monitor;
    if (configuration.allowedPickerModes.testAnyFlags(windowModes))
        types |= ScreenCastCapabilities::window;
    const std::optional<ScreenCastCapabilities> capabilities = ScreenCastCapabilities::read(m_sources.portal());
    // Keeps the kinds that both sides know: with displays and windows allowed and a portal
    // offering displays alone, the monitor bit remains. An empty mask fails below, before any
    // dialog opens.
    if (capabilities)
        types &= capabilities->sourceTypes;
    if (!capabilities || types == 0) {
        notifyStartDidFail(QStringLiteral("There is no content the picker may offer"));
        return;
    }
    pick(++m_presentation, types);
}

void PortalContentSharingPicker::close()
{
    // The desktop's dialog cannot be closed from here; its answer is dropped when it comes.
    ++m_presentation;
}

QCoro::Task<void> PortalContentSharingPicker::pick(uint64_t presentation, uint32_t types)
{
    // The coroutine's own copy of the flag stays readable after the destructor has run. It is
    // tested before m_presentation, which is a member and gone by then.
    const std::shared_ptr<bool> alive = m_alive;
    std::optional<ScreenCastSources::Source> source;
    QString failure;
    try {
        source = co_await m_sources.start(tokenKey(), types);
    } catch (const DescribedError &error) {
        // Held back until the check below, since notifying needs a living picker.
        failure = error.description();
    }
    if (!*alive || presentation != m_presentation)
        co_return;
    if (!failure.isEmpty()) {
        notifyStartDidFail(failure);
        co_return;
    }
    if (!source) {
        notifyDidCancel();
        co_return;
    }
    QSize size = source->stream.size;
    if (size.isEmpty()) {
        // The portal did not say: the stream's first frame does.
        try {
            const PixelBuffer frame = PortalCaptureStream::firstFrame(*source, {}, Qt::black);
            size = QSize(frame.width(), frame.height());
        } catch (const DescribedError &error) {
            notifyStartDidFail(error.description());
            co_return;
        }
    }
    // Copied first, because the next line moves the source away.
    const ScreenCastSession::Stream stream = source->stream;
    const uint32_t id = m_sources.keep(std::move(*source));
    notifyDidUpdate(filterOf(id, stream, size));
}
