#pragma once

#include <QPainter>
#include <QRasterWindow>

#include <algorithm>
#include <cstdint>

// A window of this process over the whole display in one colour, with a white square near the top
// that advance() moves.
class PatternWindow : public QRasterWindow
{
public:
    explicit PatternWindow(uint32_t colour) : m_colour(colour) {}

    void setColour(uint32_t colour)
    {
        m_colour = colour;
        update();
    }

    void advance()
    {
        m_marker = (m_marker + 8) % std::max(1, width() - 40);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(), size()), QColor::fromRgb(m_colour));
        painter.fillRect(QRect(m_marker, 20, 40, 40), Qt::white);
    }

private:
    uint32_t m_colour;
    int m_marker = 0;
};
