/*
 * Lends out reusable pixel buffers, making them on demand up to a fixed number and wrapping each
 * in a shared pointer whose deleter puts the buffer back.
 */
#include "platform/screen/linux/FramePool.h"

FramePool::FramePool(QSize size, int capacity) : m_state(std::make_shared<State>())
{
    m_state->size = size;
    m_state->capacity = capacity;
}

std::shared_ptr<PixelBuffer> FramePool::acquire()
{
    std::unique_ptr<PixelBuffer> frame;
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->free.empty()) {
            frame = std::move(m_state->free.back());
            m_state->free.pop_back();
        } else if (m_state->created < m_state->capacity) {
            ++m_state->created;
            frame = std::make_unique<PixelBuffer>(m_state->size.width(), m_state->size.height());
        } else {
            return nullptr;
        }
    }
    // The weak reference keeps lent frames from prolonging the state's life: once the pool is
    // gone, the deleter frees the buffer instead.
    return std::shared_ptr<PixelBuffer>(frame.release(), [weakState = std::weak_ptr<State>(m_state)](PixelBuffer *released) {
        if (auto state = weakState.lock()) {
            std::lock_guard lock(state->mutex);
            state->free.emplace_back(released);
        } else {
            delete released;
        }
    });
}
