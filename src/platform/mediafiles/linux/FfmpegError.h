#pragma once

#include <QString>

// "what: FFmpeg's text for the error code".
QString ffmpegError(const char *what, int errorCode);
