#pragma once

// The kinds of meeting whose windows are watched, one per meeting-window field of the recorder.
enum class MeetingType { zoom, google, slack };
