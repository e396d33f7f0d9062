#include "diagnostics/TextError.h"

TextError::TextError(QString text)
    : DescribedError(std::move(text))
{
}
