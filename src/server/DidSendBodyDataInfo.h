#pragma once

#include <QtGlobal>

// One upload progress event.
struct DidSendBodyDataInfo
{
    qint64 bytesSent = 0;                // since the previous event
    qint64 totalBytesSent = 0;
    qint64 totalBytesExpectedToSend = 0;

    friend bool operator==(const DidSendBodyDataInfo &, const DidSendBodyDataInfo &) = default;
};
