#include "model/DecodingError.h"

namespace {

QString kindText(DecodingError::Kind kind)
{
    switch (kind) {
    case DecodingError::Kind::KeyNotFound:
        return QStringLiteral("Key not found");
    case DecodingError::Kind::ValueNotFound:
        return QStringLiteral("Value not found");
    case DecodingError::Kind::TypeMismatch:
        return QStringLiteral("Type mismatch");
    case DecodingError::Kind::DataCorrupted:
        break;
    }
    return QStringLiteral("Data corrupted");
}

QString describe(DecodingError::Kind kind, const QStringList &codingPath, const QString &debugDescription)
{
    const QString where = codingPath.isEmpty() ? QStringLiteral("the top level") : codingPath.join(u'.');
    return kindText(kind) + QStringLiteral(" at ") + where + QStringLiteral(": ") + debugDescription;
}

} // namespace

DecodingError::DecodingError(Kind kind, QStringList codingPath, QString debugDescription)
    : DescribedError(describe(kind, codingPath, debugDescription))
    , m_kind(kind)
    , m_codingPath(std::move(codingPath))
    , m_debugDescription(std::move(debugDescription))
{
}
