/*
 * Reads a display area or one window from the X server and composes it into a caller's buffer. The
 * constructor probes the extensions and settles the area and output size. grab() reads pixels
 * again only after damage or a window event, otherwise it reuses m_source; it then scales, covers
 * windows the filter hides and draws the cursor. hasChanged() drains the same events to let the
 * caller skip a grab. Without shared memory, Damage or XFixes it falls back to plain requests,
 * constant reads or no cursor; window capture needs Composite. The state has no lock: one thread
 * at a time.
 */
#include "platform/screen/linux/X11FrameGrabber.h"

#include "diagnostics/TextError.h"

#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>

#include <QImage>
#include <QPainter>
#include <QRegion>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>

namespace {

// Wraps the buffer without copying, so the image must not outlive it; painting on it writes
// straight into the frame.
QImage imageOf(PixelBuffer &buffer)
{
    return QImage(buffer.data(), buffer.width(), buffer.height(), buffer.bytesPerRow(), QImage::Format_ARGB32_Premultiplied);
}

// Returns null both when the server reports an error and when the connection is lost; callers tell
// them apart with hasError(). The error belongs to the caller of xcb and is freed here.
template <typename Cookie, typename Reply>
XcbReply<Reply> checkedReply(xcb_connection_t *c, Cookie cookie, Reply *(*replyFunction)(xcb_connection_t *, Cookie, xcb_generic_error_t **),
                             uint8_t *errorCode = nullptr)
{
    xcb_generic_error_t *error = nullptr;
    XcbReply<Reply> reply(replyFunction(c, cookie, &error));
    if (error) {
        if (errorCode)
            *errorCode = error->error_code;
        std::free(error);
    }
    return reply;
}

} // namespace

X11FrameGrabber::X11FrameGrabber(const XcbConnection &connection, ContentFilter filter, const StreamConfiguration &configuration)
    : m_connection(connection), m_windows(connection), m_filter(std::move(filter)), m_background(configuration.backgroundColor)
{
    xcb_connection_t *c = m_connection.get();
    const xcb_setup_t *setup = xcb_get_setup(c);
    // Pixels are handled below as little-endian 32-bit words without conversion, so another layout
    // would come out with wrong colours or rows.
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || m_connection.bitsPerPixel(m_connection.screen().root_depth) != 32)
        throw TextError(QStringLiteral("The X server's pixel format cannot be captured"));

    // Sends the four queries together, so that the lookups below wait for about one round trip
    // instead of four.
    xcb_prefetch_extension_data(c, &xcb_shm_id);
    xcb_prefetch_extension_data(c, &xcb_xfixes_id);
    xcb_prefetch_extension_data(c, &xcb_composite_id);
    xcb_prefetch_extension_data(c, &xcb_damage_id);
    if (const auto *shm = xcb_get_extension_data(c, &xcb_shm_id); shm && shm->present) {
        XcbReply<xcb_shm_query_version_reply_t> version(xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
        m_hasSharedMemory = version != nullptr;
    }
    if (const auto *xfixes = xcb_get_extension_data(c, &xcb_xfixes_id); xfixes && xfixes->present) {
        // XFixes expects the version to be negotiated before its other requests, so this is more
        // than a test.
        XcbReply<xcb_xfixes_query_version_reply_t> version(
            xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
        m_hasCursor = version != nullptr;
        if (m_hasCursor) {
            // The server assigns each extension its event base at run time; takeEvents() compares
            // against this sum.
            m_cursorEvent = xfixes->first_event + XCB_XFIXES_CURSOR_NOTIFY;
            xcb_xfixes_select_cursor_input(c, m_connection.root(), XCB_XFIXES_CURSOR_NOTIFY_MASK_DISPLAY_CURSOR);
        }
    }

    const QRectF rect = m_filter.contentRect();
    const double scale = m_filter.pointPixelScale();
    // Fractions are cut off: 100.5 points at scale 1.5 give 150 pixels, not 151.
    QSize contentPixels(int(rect.width() * scale), int(rect.height() * scale));

    if (const auto *single = std::get_if<ContentFilter::Window>(&m_filter.content())) {
        const auto *composite = xcb_get_extension_data(c, &xcb_composite_id);
        // Version 0.2 brought the naming of window pixmaps, on which grabWindow() depends.
        XcbReply<xcb_composite_query_version_reply_t> version(
            composite && composite->present ? xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 2), nullptr) : nullptr);
        if (!version)
            throw TextError(QStringLiteral("The X server cannot composite windows (no Composite extension)"));
        m_client = single->window.windowID;
        // The client window's own pixmap cannot be named (BadMatch): the window manager's frame,
        // the client's ancestor just below the root, holds the composited pixels.
        for (xcb_window_t window = m_client;;) {
            XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
            if (!tree)
                throw TextError(QStringLiteral("The window to capture no longer exists"));
            // A window directly below the root is its own frame, so the loop may end at its first
            // step.
            if (tree->parent == tree->root || tree->parent == XCB_NONE) {
                m_frame = window;
                break;
            }
            window = tree->parent;
        }
        // Automatic redirection keeps the window on screen; another compositor's redirection, if
        // any, serves as well, so a refusal here is not a failure.
        xcb_discard_reply(c, xcb_composite_redirect_window_checked(c, m_frame, XCB_COMPOSITE_REDIRECT_AUTOMATIC).sequence);
        m_contentArea = single->window.frame.toRect();
    } else {
        // The window case was handled above; its branch is here because std::visit instantiates
        // the lambda for every alternative.
        const ShareableDisplay &display = std::visit([](const auto &content) -> const ShareableDisplay & {
            if constexpr (std::is_same_v<std::decay_t<decltype(content)>, ContentFilter::Window>)
                Q_UNREACHABLE();
            else
                return content.display;
        }, m_filter.content());
        // The position is in root coordinates, the size in pixels; fetchImage() reads this
        // rectangle from the root window.
        m_contentArea = QRect(display.frame.topLeft().toPoint(), contentPixels);
    }
    // A width or height of 0 takes the content's own, each by itself: 1280 by 0 for 1920x1080
    // content gives 1280x1080.
    m_outputSize = QSize(configuration.width > 0 ? configuration.width : contentPixels.width(),
                         configuration.height > 0 ? configuration.height : contentPixels.height());
    if (m_outputSize.isEmpty())
        throw TextError(QStringLiteral("The content to capture has no area"));

    // Damage tells when the content was drawn on, so that an unchanged screen costs no grab.
    // Without the extension every grab reads the pixels.
    if (const auto *damage = xcb_get_extension_data(c, &xcb_damage_id); damage && damage->present) {
        XcbReply<xcb_damage_query_version_reply_t> version(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
        if (version) {
            m_damage = xcb_generate_id(c);
            m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
            // At this level the server sends one event when the damage stops being empty, then
            // stays silent until it is subtracted. grab() must therefore subtract it, or no later
            // drawing would be reported.
            xcb_damage_create(c, m_damage, m_frame != XCB_NONE ? m_frame : m_connection.root(), XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        }
    }
    if (m_client != XCB_NONE) {
        // Asks for the client's moves, resizes, unmapping and destruction, which takeEvents()
        // treats like drawing.
        const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, m_client, XCB_CW_EVENT_MASK, &events);
    }
    // These requests have no replies to wait for and could otherwise sit in the output buffer,
    // leaving drawing unreported.
    xcb_flush(c);
}

X11FrameGrabber::~X11FrameGrabber()
{
    if (!m_connection.hasError()) {
        if (m_damage != XCB_NONE)
            xcb_damage_destroy(m_connection.get(), m_damage);
        if (m_frame != XCB_NONE)
            xcb_composite_unredirect_window(m_connection.get(), m_frame, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    }
    releaseSharedMemory();
    xcb_flush(m_connection.get());
}

X11FrameGrabber::Result X11FrameGrabber::grab(PixelBuffer &output)
{
    // Events are drained before the damage is subtracted: one that arrives later belongs to new
    // drawing and must survive for the next call.
    takeEvents();
    if (m_damaged || !m_sourceValid || m_damage == XCB_NONE) {
        // Cleared before reading, so that drawing during the read shows in the next grab.
        if (m_damage != XCB_NONE)
            xcb_damage_subtract(m_connection.get(), m_damage, XCB_NONE, XCB_NONE);
        m_damaged = false;
        // Stays false if the read fails, so that hasChanged() and the next grab() try again
        // instead of using old pixels.
        m_sourceValid = false;
        // Frees the last image reply, and drops the pointer into shared memory before
        // ensureSharedMemory() may replace the segment.
        m_source = Source();
        const Result result = m_client != XCB_NONE ? grabWindow(m_source) : fetchImage(m_connection.root(), m_contentArea, m_source);
        if (result != Result::captured) {
            m_damaged = true;
            return result;
        }
        m_sourceValid = true;
    }
    // Runs for a cached source too: the output may be another buffer, and the cursor may have
    // moved over unchanged content.
    compose(m_source, output);
    // A window's own pixmap holds nothing of the windows above it, so only display captures need
    // covering.
    if (!std::holds_alternative<ContentFilter::Window>(m_filter.content()))
        coverHiddenWindows(output);
    updateCursor();
    drawCursor(output);
    // A connection lost in any later step also shows here, even when the pixels had already been
    // read.
    return m_connection.hasError() ? Result::failed : Result::captured;
}

bool X11FrameGrabber::hasChanged()
{
    takeEvents();
    if (m_damaged || !m_sourceValid || m_damage == XCB_NONE || m_connection.hasError())
        return true;
    if (!m_hasCursor)
        return false;
    if (m_cursorChanged || !m_cursor)
        return true;
    const QPoint drawnAt = m_pointer;
    updateCursor();
    // A moved pointer matters if the cursor now touches the content, or if the last frame shows it
    // and it must vanish. Moves wholly outside cost no grab.
    return m_pointer != drawnAt && (cursorArea().intersects(m_contentArea) || !m_drawnCursor.isNull());
}

void X11FrameGrabber::takeEvents()
{
    // Polling does not block. The whole queue is emptied, so many events lead to a single new
    // read.
    while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(m_connection.get())}) {
        // The top bit marks events sent by another client, such as the ConfigureNotify with which
        // a window manager reports a moved frame; without the mask they would match nothing.
        const uint8_t type = event->response_type & 0x7f;
        // Drawing, and a window that moved, changed size, was unmapped or destroyed.
        if (type == m_cursorEvent)
            m_cursorChanged = true;
        else if (type == m_damageEvent || type == XCB_CONFIGURE_NOTIFY || type == XCB_UNMAP_NOTIFY || type == XCB_MAP_NOTIFY
            || type == XCB_DESTROY_NOTIFY)
            m_damaged = true;
    }
}

void X11FrameGrabber::updateCursor()
{
    if (!m_hasCursor)
        return;
    xcb_connection_t *c = m_connection.get();
    // The image only when it changed (XFixes tells); the position is a small reply.
    if (m_cursorChanged || !m_cursor) {
        m_cursor.reset(xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr));
        m_cursorChanged = false;
        // The image reply brings the position along, which saves the pointer query.
        if (m_cursor)
            m_pointer = QPoint(m_cursor->x, m_cursor->y);
        return;
    }
    // With the pointer on another X screen the last known position stands.
    if (XcbReply<xcb_query_pointer_reply_t> pointer{xcb_query_pointer_reply(c, xcb_query_pointer(c, m_connection.root()), nullptr)};
        pointer && pointer->same_screen)
        m_pointer = QPoint(pointer->root_x, pointer->root_y);
}

QRect X11FrameGrabber::cursorArea() const
{
    if (!m_cursor)
        return {};
    // The hotspot is the pixel that points: with the pointer at (100, 200) and a hotspot of (4,
    // 2), the image starts at (96, 198).
    return QRect(m_pointer.x() - m_cursor->xhot, m_pointer.y() - m_cursor->yhot, m_cursor->width, m_cursor->height);
}

X11FrameGrabber::Result X11FrameGrabber::grabWindow(Source &source)
{
    xcb_connection_t *c = m_connection.get();
    // All four requests go out before the first reply is awaited, so they cost about one round
    // trip and lie close together in time. The position in the frame crops the pixmap; the one on
    // the root places the cursor.
    const auto geometryCookie = xcb_get_geometry(c, m_client);
    const auto inFrameCookie = xcb_translate_coordinates(c, m_client, m_frame, 0, 0);
    const auto onRootCookie = xcb_translate_coordinates(c, m_client, m_connection.root(), 0, 0);
    const auto attributesCookie = xcb_get_window_attributes(c, m_client);
    auto geometry = checkedReply(c, geometryCookie, xcb_get_geometry_reply);
    auto inFrame = checkedReply(c, inFrameCookie, xcb_translate_coordinates_reply);
    auto onRoot = checkedReply(c, onRootCookie, xcb_translate_coordinates_reply);
    auto attributes = checkedReply(c, attributesCookie, xcb_get_window_attributes_reply);
    // Comes first, because a lost connection also yields null replies and would pass for a closed
    // window.
    if (m_connection.hasError())
        return Result::failed;
    if (!geometry || !inFrame || !onRoot || !attributes)
        return Result::contentGone;
    // Also true of a window that is mapped itself but has an unmapped ancestor.
    if (attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return Result::contentUnavailable;
    // Refreshed at each read, so the cursor follows a window that was moved or resized.
    m_contentArea = QRect(onRoot->dst_x, onRoot->dst_y, geometry->width, geometry->height);

    // A pixmap names the frame's pixels only until the frame is resized or unmapped: name one per grab.
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    // The checked form waits for the server's verdict; the window may have been unmapped since its
    // attributes were read.
    XcbReply<xcb_generic_error_t> error(xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, m_frame, pixmap)));
    if (error)
        return Result::contentUnavailable;
    const Result result = fetchImage(pixmap, QRect(inFrame->dst_x, inFrame->dst_y, geometry->width, geometry->height), source);
    // The pixels are already in shared memory or in the reply, so the pixmap is not needed any
    // longer.
    xcb_free_pixmap(c, pixmap);
    // With the connection intact, a refused read can mean that the window shrank after its
    // geometry was asked, leaving the area outside the pixmap. That is treated as passing, so the
    // stream goes on.
    return result == Result::failed && !m_connection.hasError() ? Result::contentUnavailable : result;
}

X11FrameGrabber::Result X11FrameGrabber::fetchImage(xcb_drawable_t drawable, QRect area, Source &source)
{
    xcb_connection_t *c = m_connection.get();
    // Four bytes a pixel: 1920x1080 needs 8,294,400. Widened to size_t before multiplying, so that
    // large areas do not overflow an int.
    const size_t bytes = size_t(area.width()) * size_t(area.height()) * 4;
    if (m_hasSharedMemory && ensureSharedMemory(bytes)) {
        auto reply = checkedReply(c, xcb_shm_get_image(c, drawable, int16_t(area.x()), int16_t(area.y()), uint16_t(area.width()),
                                                       uint16_t(area.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, m_sharedMemorySegment, 0),
                                  xcb_shm_get_image_reply);
        if (!reply)
            return Result::failed;
        // Points into the shared segment, whose content lasts until the next read overwrites it.
        source.pixels = m_sharedMemory;
        source.depth = reply->depth;
    } else {
        auto reply = checkedReply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(area.x()), int16_t(area.y()),
                                                   uint16_t(area.width()), uint16_t(area.height()), ~0u),
                                  xcb_get_image_reply);
        // A shorter reply would make compose() read past its end.
        if (!reply || size_t(xcb_get_image_data_length(reply.get())) < bytes)
            return Result::failed;
        source.pixels = xcb_get_image_data(reply.get());
        source.depth = reply->depth;
        // The pixels lie inside the reply, so the source takes ownership of it; handing it over
        // does not move the memory, and the pointer above stays valid.
        source.reply.reset(reply.release());
    }
    // Rows of 32-bit pixels need no padding, so the stride is just the width times four.
    source.bytesPerRow = area.width() * 4;
    source.size = area.size();
    return Result::captured;
}

bool X11FrameGrabber::ensureSharedMemory(size_t bytes)
{
    // The segment grows but does not shrink: a window made smaller goes on using the larger one.
    if (m_sharedMemory && m_sharedMemorySize >= bytes)
        return true;
    releaseSharedMemory();
    xcb_connection_t *c = m_connection.get();
    m_sharedMemoryId = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (m_sharedMemoryId < 0) {
        // Turns shared memory off for the rest of this grabber's life, so that a failing setup is
        // not repeated at each frame.
        m_hasSharedMemory = false;
        return false;
    }
    void *address = shmat(m_sharedMemoryId, nullptr, 0);
    m_sharedMemorySegment = xcb_generate_id(c);
    // The check waits until the server has attached, so that the removal mark below comes after
    // both sides have mapped the segment.
    XcbReply<xcb_generic_error_t> error(
        address == reinterpret_cast<void *>(-1) ? nullptr : xcb_request_check(c, xcb_shm_attach_checked(c, m_sharedMemorySegment, m_sharedMemoryId, 0)));
    // Marked for removal at once: the segment goes away with the last process that maps it.
    shmctl(m_sharedMemoryId, IPC_RMID, nullptr);
    if (address == reinterpret_cast<void *>(-1) || error) {
        // A server on another machine cannot map our memory; plain requests serve instead.
        if (address != reinterpret_cast<void *>(-1))
            shmdt(address);
        m_sharedMemoryId = -1;
        m_hasSharedMemory = false;
        return false;
    }
    m_sharedMemory = static_cast<uint8_t *>(address);
    m_sharedMemorySize = bytes;
    return true;
}

void X11FrameGrabber::releaseSharedMemory()
{
    // Makes a second call harmless, and covers a grabber that never got a segment.
    if (!m_sharedMemory)
        return;
    if (!m_connection.hasError())
        xcb_shm_detach(m_connection.get(), m_sharedMemorySegment);
    shmdt(m_sharedMemory);
    m_sharedMemory = nullptr;
    m_sharedMemorySize = 0;
    m_sharedMemoryId = -1;
}

void X11FrameGrabber::compose(const Source &source, PixelBuffer &output) const
{
    // Depth-24 pixels leave their fourth byte undefined; only ARGB windows carry alpha.
    const uint32_t opaque = source.depth == 32 ? 0u : 0xff000000u;
    if (source.size == m_outputSize) {
        // Distinct buffers (restrict) let the compiler do this copy with vector instructions.
        const size_t width = size_t(m_outputSize.width());
        for (int y = 0; y < m_outputSize.height(); ++y) {
            // Source and output may have different strides, so both row pointers are worked out
            // anew for each row.
            const uint32_t *__restrict from = reinterpret_cast<const uint32_t *>(source.pixels + size_t(y) * size_t(source.bytesPerRow));
            uint32_t *__restrict to = reinterpret_cast<uint32_t *>(output.row(y));
            // For depth 24, 0x00336699 becomes 0xff336699; for depth 32, OR with 0 keeps the
            // window's own alpha.
            for (size_t x = 0; x < width; ++x)
                to[x] = from[x] | opaque;
        }
        return;
    }
    // Content of another size (a resized window) is scaled to fit, centred on the background.
    QImage sourceImage(source.pixels, source.size.width(), source.size.height(), source.bytesPerRow,
                       opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    QImage target = imageOf(output);
    // Clears what a reused buffer held, since the fitted image may leave bars at two sides.
    target.fill(m_background);
    // An 800x600 source in a 1920x1080 output becomes 1440x1080 and starts at x = 240.
    const QSize fitted = source.size.scaled(m_outputSize, Qt::KeepAspectRatio);
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint((m_outputSize.width() - fitted.width()) / 2, (m_outputSize.height() - fitted.height()) / 2), fitted),
                      sourceImage);
}

void X11FrameGrabber::coverHiddenWindows(PixelBuffer &output)
{
    // Null for a filter that includes applications. Excluding starts from the whole area, so the
    // desktop itself stays visible; including starts from nothing, so just the chosen
    // applications' windows show.
    const auto *excluding = std::get_if<ContentFilter::DisplayExcluding>(&m_filter.content());
    // With nothing excluded there is nothing to cover, and the window list need not be read.
    if (excluding && excluding->excludedApplications.isEmpty() && excluding->excludedWindows.isEmpty())
        return;
    // Bottom to top, each window shows or covers what lies below it.
    QRegion shown = excluding ? QRegion(m_contentArea) : QRegion();
    for (const X11ClientWindow &client : m_windows.read(true)) {
        if (!client.window.isOnScreen)
            continue;
        // Order decides the overlaps: a hidden window takes its rectangle away from those below
        // it, and a shown one above it brings the shared part back.
        if (m_filter.shows(client.window))
            shown += client.outerFrame;
        else
            shown -= client.outerFrame;
    }
    // Subtracting from the content area also drops the parts of windows that lie outside the
    // display.
    const QRegion hidden = QRegion(m_contentArea) - shown;
    if (hidden.isEmpty())
        return;
    QImage target = imageOf(output);
    QPainter painter(&target);
    // Replaces the pixels instead of blending, so that a translucent background colour does not
    // let the hidden window shine through.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Maps root coordinates to the output, with the translation applied first: for a 1920 wide
    // display at x = 1920 and a 960 wide output, x = 2400 lands at (2400 - 1920) * 0.5 = 240.
    painter.scale(double(m_outputSize.width()) / m_contentArea.width(), double(m_outputSize.height()) / m_contentArea.height());
    painter.translate(-m_contentArea.topLeft());
    for (const QRect &rect : hidden)
        painter.fillRect(rect, m_background);
}

void X11FrameGrabber::drawCursor(PixelBuffer &output)
{
    // Cleared before the early return, so that hasChanged() knows whether the last frame shows a
    // cursor.
    m_drawnCursor = QRect();
    const QRect area = cursorArea();
    if (area.isEmpty() || !area.intersects(m_contentArea))
        return;
    m_drawnCursor = area;
    // XFixes delivers premultiplied 32-bit ARGB, which is wrapped without a copy; m_cursor must
    // stay unchanged while it is drawn.
    const QImage cursorImage(reinterpret_cast<const uchar *>(xcb_xfixes_get_cursor_image_cursor_image(m_cursor.get())), m_cursor->width,
                             m_cursor->height, m_cursor->width * 4, QImage::Format_ARGB32_Premultiplied);
    QImage target = imageOf(output);
    QPainter painter(&target);
    painter.scale(double(m_outputSize.width()) / m_contentArea.width(), double(m_outputSize.height()) / m_contentArea.height());
    // The offset may be negative for a cursor that hangs over the edge; the painter clips it.
    painter.drawImage(area.topLeft() - m_contentArea.topLeft(), cursorImage);
}
