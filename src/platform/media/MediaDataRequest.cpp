/*
 * Runs a block through a queue for as long as an input is ready, with at most one run pending per
 * start. start, wake and the end of each run all lead to serve, which claims the run by clearing
 * `waiting`. The mutex guards the queue, block and flag, and is held neither while isReady nor
 * while the block runs.
 */
#include "platform/media/MediaDataRequest.h"

#include <mutex>

struct MediaDataRequest::State
{
    std::function<bool()> isReady;
    std::mutex mutex;
    CallbackQueue queue;
    std::function<void()> block;
    bool waiting = false;
};

MediaDataRequest::MediaDataRequest(std::function<bool()> isReady) : m_state(std::make_shared<State>())
{
    m_state->isReady = std::move(isReady);
}

void MediaDataRequest::start(CallbackQueue queue, std::function<void()> block)
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->queue = std::move(queue);
        m_state->block = std::move(block);
        m_state->waiting = true;
    }
    serve(m_state);
}

void MediaDataRequest::cancel()
{
    std::lock_guard lock(m_state->mutex);
    m_state->block = nullptr;
    m_state->waiting = false;
}

bool MediaDataRequest::isActive() const
{
    std::lock_guard lock(m_state->mutex);
    return bool(m_state->block);
}

void MediaDataRequest::wake()
{
    serve(m_state);
}

void MediaDataRequest::serve(const std::shared_ptr<State> &state)
{
    CallbackQueue queue;
    {
        std::lock_guard lock(state->mutex);
        if (!state->waiting || !state->block)
            return;
    }
    // Readiness is asked outside the lock: the input's own lock may be taken by it.
    if (!state->isReady())
        return;
    {
        // Checked again because a cancel or another serve may have come in while the lock was
        // free.
        std::lock_guard lock(state->mutex);
        if (!state->waiting || !state->block)
            return;
        state->waiting = false;
        queue = state->queue;
    }
    // A weak pointer, so that a queued closure does nothing once the request is gone.
    std::weak_ptr<State> weakState = state;
    queue([weakState] {
        const auto current = weakState.lock();
        if (!current)
            return;
        std::function<void()> block;
        {
            std::lock_guard lock(current->mutex);
            // Copied out so that the block runs unlocked and may itself call cancel.
            block = current->block;
        }
        if (!block)
            return;
        block();
        {
            // A cancel during the run has emptied the block, which ends the loop here.
            std::lock_guard lock(current->mutex);
            current->waiting = bool(current->block);
        }
        serve(current);
    });
}
