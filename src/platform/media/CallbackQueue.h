#pragma once

#include <functional>

// Where a platform object runs its callbacks: the caller's serial queue, given as the function that
// submits a closure to it asynchronously (for example a serial executor's async submit). Closures
// submitted through one queue run one at a time, in submission order.
using CallbackQueue = std::function<void(std::function<void()>)>;
