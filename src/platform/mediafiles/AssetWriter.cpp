/*
 * Maps each writer status to a fixed lower-case text; a number outside the enumeration falls past
 * the switch and reads as "unknown".
 */
#include "platform/mediafiles/AssetWriter.h"

QString AssetWriter::statusName(Status status)
{
    switch (status) {
    case Status::unknown: return QStringLiteral("unknown");
    case Status::writing: return QStringLiteral("writing");
    case Status::completed: return QStringLiteral("completed");
    case Status::failed: return QStringLiteral("failed");
    case Status::cancelled: return QStringLiteral("cancelled");
    }
    return QStringLiteral("unknown");
}
