#pragma once

#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

// A PipeWire video stream of one node, read on a PipeWire thread of its own: BGRx or BGRA frames in
// shared memory, as often as the node produces them (a compositor sends a frame when something
// changed) and at most at the asked rate. It knows nothing of where the connection came from.
class PipeWireStream
{
public:
    struct Frame
    {
        const uint8_t *pixels = nullptr;
        int bytesPerRow = 0;
        QSize size;
        // BGRx: the fourth byte is undefined.
        bool opaque = true;
    };
    // Called on the PipeWire thread; the frame's pixels are valid only during the call.
    using FrameHandler = std::function<void(const Frame &frame)>;
    // Called on the PipeWire thread once, when the stream ends by itself.
    using EndHandler = std::function<void(const QString &error)>;

    // Takes `descriptor`, a connection to a PipeWire daemon (a portal's remote or a socket).
    PipeWireStream(int descriptor, uint32_t nodeId, int maximumFramesPerSecond, FrameHandler onFrame, EndHandler onEnd);
    ~PipeWireStream();
    PipeWireStream(const PipeWireStream &) = delete;
    PipeWireStream &operator=(const PipeWireStream &) = delete;

    // Connects to the node; frames follow once the format is agreed. Throws TextError.
    void start();
    // Disconnects; no handler runs after it returns. Also done by the destructor.
    void stop();

    // The size agreed with the node, which follows the content (a resized window); empty before.
    QSize size() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
