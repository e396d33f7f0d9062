/*
 * Holds a frame in one contiguous, zero-initialised block that is reached by row; copying the
 * object copies all its pixels.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One video frame's pixels: 32-bit BGRA rows, `bytesPerRow` apart (rows may be padded).
class PixelBuffer
{
public:
    // bytesPerRow counts bytes, not pixels, and needs to be at least width * 4 for a full row to
    // fit.
    PixelBuffer(int width, int height, int bytesPerRow)
        : m_width(width), m_height(height), m_bytesPerRow(bytesPerRow), m_data(size_t(bytesPerRow) * size_t(height)) {}
    PixelBuffer(int width, int height) : PixelBuffer(width, height, width * 4) {}

    int width() const { return m_width; }
    int height() const { return m_height; }
    int bytesPerRow() const { return m_bytesPerRow; }
    uint8_t *data() { return m_data.data(); }
    const uint8_t *data() const { return m_data.data(); }
    // `y` must lie within 0 to height - 1. With 7680 bytes per row, row 2 starts at byte 15360.
    uint8_t *row(int y) { return m_data.data() + size_t(y) * size_t(m_bytesPerRow); }
    const uint8_t *row(int y) const { return m_data.data() + size_t(y) * size_t(m_bytesPerRow); }

private:
    int m_width;
    int m_height;
    int m_bytesPerRow;
    std::vector<uint8_t> m_data;
};
