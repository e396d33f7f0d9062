#pragma once

#include "diagnostics/DescribedError.h"

// Why compressImage(at:to:) failed; the domain is always "CompressionError", the code 0.
class CompressionError : public DescribedError
{
public:
    static inline const QString domain = QStringLiteral("CompressionError");
    static constexpr int code = 0;

    explicit CompressionError(const QString &localizedDescription) : DescribedError(localizedDescription) {}

    const QString &localizedDescription() const noexcept { return description(); }
};
