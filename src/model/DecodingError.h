#pragma once

#include "diagnostics/DescribedError.h"

#include <QStringList>

// A JSON body that does not read as the expected record. The coding path names the member or
// element where reading failed, from the top level down.
class DecodingError : public DescribedError
{
public:
    enum class Kind { KeyNotFound, ValueNotFound, TypeMismatch, DataCorrupted };

    DecodingError(Kind kind, QStringList codingPath, QString debugDescription);

    Kind kind() const { return m_kind; }
    const QStringList &codingPath() const { return m_codingPath; }
    const QString &debugDescription() const { return m_debugDescription; }

private:
    Kind m_kind;
    QStringList m_codingPath;
    QString m_debugDescription;
};
