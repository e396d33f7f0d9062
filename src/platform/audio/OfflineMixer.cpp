#include "platform/audio/OfflineMixer.h"

const char *OfflineMixer::statusName(RenderStatus status)
{
    switch (status) {
    case RenderStatus::success: return "success";
    case RenderStatus::insufficientDataFromInputNode: return "insufficientDataFromInputNode";
    case RenderStatus::cannotDoInCurrentContext: return "cannotDoInCurrentContext";
    case RenderStatus::error: return "error";
    }
    return "unknown";
}
