#pragma once

#include "platform/media/CallbackQueue.h"

#include <functional>
#include <memory>

// The "request media data when ready" loop of a writer input: runs the block through its queue
// whenever the input is ready, again after each run while it stays ready, and after a wake-up
// when it was not. Ends when cancelled (the input was marked finished).
class MediaDataRequest
{
public:
    explicit MediaDataRequest(std::function<bool()> isReady);

    void start(CallbackQueue queue, std::function<void()> block);
    void cancel();
    bool isActive() const;
    // Readiness may have changed; a waiting request runs if the input is now ready. Call without
    // holding a lock that isReady takes.
    void wake();

private:
    struct State;
    static void serve(const std::shared_ptr<State> &state);

    std::shared_ptr<State> m_state;
};
