#include "server/StreamingTextDecoder.h"

#include <QTextBoundaryFinder>

namespace {

// The length of the trailing bytes that begin a UTF-8 sequence without finishing it.
qsizetype incompleteTailLength(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    for (qsizetype back = 1; back <= qMin<qsizetype>(3, size); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: look further back for the lead
        const int needed = byte >= 0xF0 && byte <= 0xF4 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 && byte < 0xE0 ? 2 : 1;
        return needed > back ? back : 0;
    }
    return 0;
}

} // namespace

void StreamingTextDecoder::feed(QByteArrayView bytes, const CharacterHandler &handler)
{
    QByteArray joined;
    if (!m_incompleteBytes.isEmpty()) {
        joined = m_incompleteBytes + bytes.toByteArray();
        m_incompleteBytes.clear();
        bytes = joined;
    }
    const qsizetype tail = incompleteTailLength(bytes);
    m_incompleteBytes = bytes.last(tail).toByteArray();
    m_pending += QString::fromUtf8(bytes.first(bytes.size() - tail));
    handOverComplete(handler, false);
}

void StreamingTextDecoder::finish(const CharacterHandler &handler)
{
    // A sequence cut off by the end of the stream is one ill-formed sequence.
    if (!m_incompleteBytes.isEmpty())
        m_pending += QChar(QChar::ReplacementCharacter);
    m_incompleteBytes.clear();
    handOverComplete(handler, true);
}

void StreamingTextDecoder::handOverComplete(const CharacterHandler &handler, bool atEnd)
{
    if (m_pending.isEmpty())
        return;
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, m_pending);
    qsizetype start = 0;
    qsizetype end = boundaries.toNextBoundary();
    while (end > 0 && (end < m_pending.size() || atEnd)) {
        handler(m_pending.sliced(start, end - start));
        start = end;
        if (end == m_pending.size())
            break;
        end = boundaries.toNextBoundary();
    }
    m_pending.remove(0, start);
}
