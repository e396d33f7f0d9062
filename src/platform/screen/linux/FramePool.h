#pragma once

#include "platform/media/PixelBuffer.h"

#include <QSize>

#include <memory>
#include <mutex>
#include <vector>

// The frames of one capture stream: at most `capacity` exist, and one comes back to the pool when
// the last sample holding it is gone, even after the pool itself.
class FramePool
{
public:
    FramePool(QSize size, int capacity);

    // None when every frame is still held.
    std::shared_ptr<PixelBuffer> acquire();

private:
    struct State
    {
        std::mutex mutex;
        std::vector<std::unique_ptr<PixelBuffer>> free;
        QSize size;
        int capacity = 0;
        int created = 0;
    };
    std::shared_ptr<State> m_state;
};
