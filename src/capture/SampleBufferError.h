#pragma once

#include "diagnostics/DescribedError.h"
#include "platform/media/MediaStatus.h"

// Why a PCM buffer could not become a sample buffer; described as the case and its status, for
// example "formatDescriptionCreationFailed(-50)".
class SampleBufferError : public DescribedError
{
public:
    enum class Case { formatDescriptionCreationFailed, sampleBufferCreationFailed, bufferSettingFailed };

    SampleBufferError(Case failure, MediaStatus status);

    Case failure() const { return m_case; }
    MediaStatus status() const { return m_status; }

private:
    Case m_case;
    MediaStatus m_status;
};
