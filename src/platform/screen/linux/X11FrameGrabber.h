#pragma once

#include "platform/screen/ContentFilter.h"
#include "platform/media/PixelBuffer.h"
#include "platform/screen/StreamConfiguration.h"
#include "platform/screen/linux/X11WindowReader.h"
#include "platform/screen/linux/XcbConnection.h"

#include <xcb/xfixes.h>

#include <QPoint>
#include <QSize>

#include <cstdint>

// Grabs the pixels of one content filter, again and again, at the configured output size with the
// cursor drawn in: displays straight from the screen, windows from the composited pixmap of the
// window manager's frame, so that whatever covers a window does not show. Shared memory (MIT-SHM)
// carries the pixels when the server offers it.
class X11FrameGrabber
{
public:
    enum class Result {
        captured,
        // The window exists but shows nothing now (unmapped or minimised).
        contentUnavailable,
        // The window was destroyed.
        contentGone,
        // The server refused or went away.
        failed,
    };

    // Throws TextError when the content cannot be captured on this server.
    X11FrameGrabber(const XcbConnection &connection, ContentFilter filter, const StreamConfiguration &configuration);
    ~X11FrameGrabber();
    X11FrameGrabber(const X11FrameGrabber &) = delete;
    X11FrameGrabber &operator=(const X11FrameGrabber &) = delete;

    QSize outputSize() const { return m_outputSize; }
    // Fills `output` (of outputSize()). The pixels are read again only when they changed since
    // the last grab; the cursor is drawn where it is now.
    Result grab(PixelBuffer &output);
    // Whether a grab now would differ from the last one: the content was drawn on (XDamage), the
    // window changed or went away, or the cursor moved or changed. True before the first grab.
    bool hasChanged();

private:
    struct Source
    {
        const uint8_t *pixels = nullptr;
        int bytesPerRow = 0;
        QSize size;
        uint8_t depth = 0;
        XcbReply<void> reply; // keeps non-shared pixels alive
    };

    Result fetchImage(xcb_drawable_t drawable, QRect area, Source &source);
    bool ensureSharedMemory(size_t bytes);
    void releaseSharedMemory();
    void compose(const Source &source, PixelBuffer &output) const;
    void coverHiddenWindows(PixelBuffer &output);
    void drawCursor(PixelBuffer &output);
    Result grabWindow(Source &source);
    // Reads the cursor's position, and its image when that changed.
    void updateCursor();
    QRect cursorArea() const;
    void takeEvents();

    const XcbConnection &m_connection;
    X11WindowReader m_windows;
    ContentFilter m_filter;
    QColor m_background;
    QSize m_outputSize;
    // The captured area in root coordinates as of the last grab.
    QRect m_contentArea;
    xcb_window_t m_client = XCB_NONE;
    xcb_window_t m_frame = XCB_NONE;
    bool m_hasSharedMemory = false;
    bool m_hasCursor = false;
    // The last image read; shared memory keeps it until the next read.
    Source m_source;
    bool m_sourceValid = false;
    uint32_t m_damage = XCB_NONE;
    uint8_t m_damageEvent = 0;
    bool m_damaged = true;
    uint8_t m_cursorEvent = 0;
    bool m_cursorChanged = true;
    XcbReply<xcb_xfixes_get_cursor_image_reply_t> m_cursor;
    QPoint m_pointer;
    // Where the last grab drew the cursor; empty when it was outside the content.
    QRect m_drawnCursor;
    uint32_t m_sharedMemorySegment = 0;
    int m_sharedMemoryId = -1;
    uint8_t *m_sharedMemory = nullptr;
    size_t m_sharedMemorySize = 0;
};
