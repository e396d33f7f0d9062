/*
 * Turns a failed FFmpeg call into one message, even for codes FFmpeg has no text for.
 */
#include "platform/mediafiles/linux/FfmpegError.h"

extern "C" {
#include <libavutil/error.h>
}

QString ffmpegError(const char *what, int errorCode)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(errorCode, text, sizeof text);
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(text));
}
