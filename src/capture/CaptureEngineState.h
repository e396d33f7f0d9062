/*
 * Pairs a recording stage with the details of a finished recording. completed() is the route that
 * fills in the details; the public constructor takes the other stages and asserts that it is not
 * handed completed.
 */
#pragma once

#include "capture/CompletedRecordingInfo.h"

#include <optional>

// Where a capture engine stands; the stop stages are reported in declaration order.
class CaptureEngineState
{
public:
    enum class Case {
        completed,
        notRecording,
        recording,
        stoppingAudioCapture,
        stoppingStreamCapture,
        markingVideoAsFinished,
        finishingWritingVideo,
        waitingForVideoToWrite,
        settingUpComposition,
        writingToComposition,
        finishingWritingComposition,
        waitingForCompositionToWrite,
    };

    // Any case but completed.
    CaptureEngineState(Case state) : m_case(state) { Q_ASSERT(state != Case::completed); }
    static CaptureEngineState completed(const CompletedRecordingInfo &info) { return CaptureEngineState(info); }

    Case value() const { return m_case; }
    // Set for completed only.
    const std::optional<CompletedRecordingInfo> &completedRecording() const { return m_completed; }

    // Two completed states are equal only when their recording details match too; for the other
    // cases both optionals are empty and the case decides.
    bool operator==(const CaptureEngineState &) const = default;

private:
    explicit CaptureEngineState(const CompletedRecordingInfo &info) : m_case(Case::completed), m_completed(info) {}

    Case m_case;
    std::optional<CompletedRecordingInfo> m_completed;
};
