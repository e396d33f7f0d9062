/*
 * Joins a failure case and its media status into the one text the base class keeps, while the
 * object also holds both values separately.
 */
#include "capture/SampleBufferError.h"

namespace {

QString caseName(SampleBufferError::Case failure)
{
    switch (failure) {
    case SampleBufferError::Case::formatDescriptionCreationFailed:
        return QStringLiteral("formatDescriptionCreationFailed");
    case SampleBufferError::Case::sampleBufferCreationFailed:
        return QStringLiteral("sampleBufferCreationFailed");
    case SampleBufferError::Case::bufferSettingFailed:
        return QStringLiteral("bufferSettingFailed");
    }
    // Reached only by a value outside the enumerators; without a default label, compilers can warn
    // about a case that has no name yet.
    return {};
}

} // namespace

SampleBufferError::SampleBufferError(Case failure, MediaStatus status)
    : DescribedError(caseName(failure) + u'(' + QString::number(status) + u')'), m_case(failure), m_status(status)
{
}
