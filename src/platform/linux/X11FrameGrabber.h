#pragma once

#include "platform/ContentFilter.h"
#include "platform/PixelBuffer.h"
#include "platform/StreamConfiguration.h"
#include "platform/linux/XcbConnection.h"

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
    // Fills `output` (of outputSize()).
    Result grab(PixelBuffer &output);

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
    void coverHiddenWindows(PixelBuffer &output) const;
    void drawCursor(PixelBuffer &output) const;
    Result grabWindow(Source &source);

    const XcbConnection &m_connection;
    ContentFilter m_filter;
    QColor m_background;
    QSize m_outputSize;
    // The captured area in root coordinates as of the last grab.
    QRect m_contentArea;
    xcb_window_t m_client = XCB_NONE;
    xcb_window_t m_frame = XCB_NONE;
    bool m_hasSharedMemory = false;
    bool m_hasCursor = false;
    uint32_t m_sharedMemorySegment = 0;
    int m_sharedMemoryId = -1;
    uint8_t *m_sharedMemory = nullptr;
    size_t m_sharedMemorySize = 0;
};
