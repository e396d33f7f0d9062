/*
 * Presents bytes offset to offset + length of a file as a device of its own, whose position 0 is
 * the file's offset. The file's own position is the one readData goes by, so open and seek set it.
 */
#include "platform/network/linux/FileRangeDevice.h"

FileRangeDevice::FileRangeDevice(const QString &filePath, qint64 offset, qint64 length, QObject *parent)
    : QIODevice(parent)
    , m_file(filePath)
    , m_offset(offset)
    , m_length(length)
{
}

bool FileRangeDevice::open(OpenMode mode)
{
    if ((mode & WriteOnly) || !m_file.open(QIODevice::ReadOnly))
        return false;
    // A file that has shrunk below the window's end is refused.
    if (m_file.size() < m_offset + m_length || !m_file.seek(m_offset)) {
        m_file.close();
        return false;
    }
    // Unbuffered keeps QIODevice from reading ahead.
    return QIODevice::open(mode | Unbuffered);
}

void FileRangeDevice::close()
{
    QIODevice::close();
    m_file.close();
}

bool FileRangeDevice::seek(qint64 position)
{
    if (position < 0 || position > m_length || !m_file.seek(m_offset + position))
        return false;
    return QIODevice::seek(position);
}

qint64 FileRangeDevice::readData(char *data, qint64 maxSize)
{
    // With offset 100, length 50 and the file at 140, 10 bytes remain.
    const qint64 remaining = m_length - (m_file.pos() - m_offset);
    if (remaining <= 0)
        return -1;
    return m_file.read(data, qMin(maxSize, remaining));
}
