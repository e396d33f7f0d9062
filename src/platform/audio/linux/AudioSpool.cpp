/*
 * Stores byte blocks one after another in a temporary file and reads them back by offset. The file
 * is created by the first append(), so a spool that is never written to needs no disk. m_size is
 * the end of the valid data and bounds each read; no lock guards it.
 */
#include "platform/audio/linux/AudioSpool.h"

#include "diagnostics/TextError.h"
#include "platform/media/RecordingScratchFolder.h"

#include <QDir>

#include <unistd.h>

void AudioSpool::open()
{
    if (m_file.isOpen())
        return;
    m_file.setFileTemplate(QDir(recordingScratchFolder()).filePath(QStringLiteral("corvane-audio-XXXXXX.spool")));
    if (!m_file.open())
        throw TextError(QStringLiteral("can't create audio spool: %1").arg(m_file.errorString()));
}

int64_t AudioSpool::append(const void *data, size_t size)
{
    open();
    const int64_t offset = m_size;
    const auto *bytes = static_cast<const char *>(data);
    size_t written = 0;
    while (written < size) {
        // A write may take just part of the bytes, so the loop goes on from where it ended. The
        // explicit offset leaves the file position out of it.
        const ssize_t result = ::pwrite(m_file.handle(), bytes + written, size - written, off_t(offset + int64_t(written)));
        if (result <= 0)
            throw TextError(QStringLiteral("can't write audio spool %1").arg(m_file.fileName()));
        written += size_t(result);
    }
    // Moved on only after the whole block is written, so the next append overwrites what a failed
    // one left. Blocks of 4096 and 1000 bytes get offsets 0 and 4096, and the size ends at 5096.
    m_size += int64_t(size);
    return offset;
}

void AudioSpool::read(int64_t offset, void *data, size_t size)
{
    if (!m_file.isOpen() || offset < 0 || offset + int64_t(size) > m_size)
        throw TextError(QStringLiteral("audio spool read out of range"));
    auto *bytes = static_cast<char *>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t result = ::pread(m_file.handle(), bytes + done, size - done, off_t(offset + int64_t(done)));
        // Zero means the file ended early; treating it as an error keeps the loop from spinning.
        if (result <= 0)
            throw TextError(QStringLiteral("can't read audio spool %1").arg(m_file.fileName()));
        done += size_t(result);
    }
}
