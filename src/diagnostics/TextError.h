#pragma once

#include "diagnostics/DescribedError.h"

// Any text thrown as an error; the text is its whole description.
class TextError : public DescribedError
{
public:
    explicit TextError(QString text);
};
