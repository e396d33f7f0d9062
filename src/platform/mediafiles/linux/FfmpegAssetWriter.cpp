#include "platform/mediafiles/linux/FfmpegAssetWriter.h"

#include "platform/mediafiles/linux/FfmpegMuxer.h"
#include "platform/mediafiles/linux/FfmpegWriterInput.h"

#include <algorithm>

FfmpegAssetWriter::FfmpegAssetWriter(const QString &path) : m_path(path)
{
}

FfmpegAssetWriter::~FfmpegAssetWriter()
{
    if (m_finisher.joinable())
        m_finisher.join();
    for (const auto &input : m_inputs)
        input->finishEncoding();
}

QString FfmpegAssetWriter::outputPath() const
{
    return m_path;
}

AssetWriter::Status FfmpegAssetWriter::status() const
{
    return m_muxer ? m_muxer->status() : Status::unknown;
}

std::optional<QString> FfmpegAssetWriter::error() const
{
    return m_muxer ? m_muxer->error() : std::nullopt;
}

bool FfmpegAssetWriter::canAdd(const std::shared_ptr<AssetWriterInput> &input) const
{
    const auto ffmpegInput = std::dynamic_pointer_cast<FfmpegWriterInput>(input);
    return !m_muxer && ffmpegInput && !ffmpegInput->isAttached()
        && std::none_of(m_inputs.begin(), m_inputs.end(), [&](const auto &added) { return added->mediaType() == input->mediaType(); });
}

void FfmpegAssetWriter::add(std::shared_ptr<AssetWriterInput> input)
{
    if (canAdd(input))
        m_inputs.push_back(std::dynamic_pointer_cast<FfmpegWriterInput>(input));
}

bool FfmpegAssetWriter::startWriting()
{
    if (m_muxer)
        return false;
    // Recording in real time is what a crash can interrupt: such files are written as fragments.
    const bool fragmented = std::any_of(m_inputs.begin(), m_inputs.end(), [](const auto &input) { return input->expectsMediaDataInRealTime(); });
    m_muxer = std::make_shared<FfmpegMuxer>(m_path, fragmented);
    if (!m_muxer->allocate())
        return false;
    for (const auto &input : m_inputs)
        input->attach(m_muxer);
    if (m_inputs.empty()) {
        m_muxer->fail(QStringLiteral("a writer needs at least one input"));
        return false;
    }
    for (const auto &input : m_inputs) {
        if (!input->openEncoder())
            return false;
    }
    return m_muxer->writeHeader();
}

void FfmpegAssetWriter::startSession(const MediaTime &sourceTime)
{
    if (m_muxer)
        m_muxer->setSession(sourceTime);
}

void FfmpegAssetWriter::endSession(const MediaTime &sourceTime)
{
    if (m_muxer)
        m_muxer->setSessionEnd(sourceTime);
}

void FfmpegAssetWriter::finishWriting(std::function<void()> completion)
{
    if (!m_muxer || m_finisher.joinable()) {
        if (completion)
            completion();
        return;
    }
    m_finisher = std::thread([muxer = m_muxer, inputs = m_inputs, completion = std::move(completion)] {
        for (const auto &input : inputs)
            input->finishEncoding();
        muxer->finish();
        if (completion)
            completion();
    });
}
