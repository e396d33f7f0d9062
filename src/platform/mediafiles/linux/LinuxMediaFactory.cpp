#include "platform/mediafiles/linux/LinuxMediaFactory.h"

#include "diagnostics/TextError.h"
#include "platform/mediafiles/linux/FfmpegAssetReader.h"
#include "platform/mediafiles/linux/FfmpegAssetWriter.h"
#include "platform/mediafiles/linux/FfmpegWriterInput.h"
#include "platform/audio/linux/PulseAudioInput.h"
#include "platform/audio/linux/PulseSystemAudioSource.h"
#include "platform/audio/linux/SpoolingOfflineMixer.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QFile>

#include <malloc.h>

namespace {

// Blocks from this size up get pages of their own, handed back when freed. glibc otherwise raises
// that limit to the largest block freed so far (a recording encoder's 11 MB frame), after which
// frames and encoder buffers come from the heaps of the threads that ask for them, and what those
// free is kept: the stop's resident size then grew with the recording's length. The large blocks
// here are frames and codec buffers, allocated once and pooled, so the pages cost nothing per frame.
constexpr int ownPagesFromBytes = 1 << 20;

} // namespace

LinuxMediaFactory::LinuxMediaFactory()
{
    // FFmpeg's per-file statistics would flood standard error; keep its warnings and errors.
    av_log_set_level(AV_LOG_WARNING);
    mallopt(M_MMAP_THRESHOLD, ownPagesFromBytes);
}

std::shared_ptr<AssetWriter> LinuxMediaFactory::makeAssetWriter(const QString &path)
{
    // Create the file now, so that an unwritable place fails here rather than at the first frame.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw TextError(QStringLiteral("can't create %1: %2").arg(path, file.errorString()));
    return std::make_shared<FfmpegAssetWriter>(path);
}

std::shared_ptr<AssetWriterInput> LinuxMediaFactory::makeWriterInput(const AssetWriterInput::Settings &settings)
{
    return std::make_shared<FfmpegWriterInput>(settings);
}

std::shared_ptr<AssetReader> LinuxMediaFactory::makeAssetReader(const QString &path)
{
    return std::make_shared<FfmpegAssetReader>(path);
}

std::shared_ptr<AudioInput> LinuxMediaFactory::makeAudioInput()
{
    return std::make_shared<PulseAudioInput>();
}

std::shared_ptr<OfflineMixer> LinuxMediaFactory::makeOfflineMixer()
{
    return std::make_shared<SpoolingOfflineMixer>();
}

std::shared_ptr<SystemAudioSource> LinuxMediaFactory::makeSystemAudioSource()
{
    return std::make_shared<PulseSystemAudioSource>();
}
