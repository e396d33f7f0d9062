/*
 * A value type pairing the recorder's case with an optional engine stage. The constructor is
 * private and only one factory accepts a stage, so a stage never accompanies notRecording or
 * recording.
 */
#pragma once

#include "capture/CaptureEngineState.h"

#include <optional>

// Where the screen recorder stands; while stopping, the last stop stage the engine reported.
class ScreenRecorderState
{
public:
    enum class Case { stopping, notRecording, recording };

    // Without an argument, the stop has begun but no stage is known; that value differs from a
    // stopping one that carries a stage.
    static ScreenRecorderState stopping(std::optional<CaptureEngineState> stage = std::nullopt)
    {
        return ScreenRecorderState(Case::stopping, std::move(stage));
    }
    static ScreenRecorderState notRecording() { return ScreenRecorderState(Case::notRecording, std::nullopt); }
    static ScreenRecorderState recording() { return ScreenRecorderState(Case::recording, std::nullopt); }

    Case value() const { return m_case; }
    const std::optional<CaptureEngineState> &stage() const { return m_stage; }

    bool operator==(const ScreenRecorderState &) const = default;

private:
    ScreenRecorderState(Case state, std::optional<CaptureEngineState> stage) : m_case(state), m_stage(std::move(stage)) {}

    Case m_case;
    std::optional<CaptureEngineState> m_stage;
};
