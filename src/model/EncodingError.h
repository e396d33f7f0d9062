#pragma once

#include "diagnostics/DescribedError.h"

// A value that JSON has no form for, such as a NaN or infinite double.
class EncodingError : public DescribedError
{
public:
    using DescribedError::DescribedError;
};
