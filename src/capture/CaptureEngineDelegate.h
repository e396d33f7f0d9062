#pragma once

#include "capture/CaptureEngineState.h"

class CaptureEngine;

// Hears every state change of a capture engine, on the thread where it happens.
class CaptureEngineDelegate
{
public:
    virtual ~CaptureEngineDelegate() = default;
    virtual void captureEngineDidChangeState(CaptureEngine &engine, const CaptureEngineState &state) = 0;
};
