#pragma once

#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>

// Scheduled audio kept on disk instead of the heap, so a long recording's audio costs file space,
// not memory. Removed when the spool goes away.
class AudioSpool
{
public:
    // Returns the offset the bytes were stored at; throws TextError when the disk refuses them.
    int64_t append(const void *data, size_t size);
    // Throws TextError when the bytes cannot be read back.
    void read(int64_t offset, void *data, size_t size);

private:
    void open();

    QTemporaryFile m_file;
    int64_t m_size = 0;
};
