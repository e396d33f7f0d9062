#pragma once

#include "diagnostics/DescribedError.h"

// Why a capture engine could not be set up.
class RecordingError : public DescribedError
{
public:
    explicit RecordingError(const QString &debugDescription) : DescribedError(debugDescription) {}

    const QString &debugDescription() const noexcept { return description(); }
};
