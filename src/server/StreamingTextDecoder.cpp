#include "server/StreamingTextDecoder.h"

#include "diagnostics/TextError.h"

#include <unicode/ubrk.h>
#include <unicode/utypes.h>

namespace {

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// How many bytes a sequence with this lead byte has; 0 for a byte that cannot lead one.
int sequenceLength(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Whether a sequence with this lead and second byte can still be a scalar: not overlong, not a
// surrogate, not beyond U+10FFFF.
bool secondByteFits(unsigned char lead, unsigned char second)
{
    switch (lead) {
    case 0xE0: return second >= 0xA0 && second <= 0xBF;
    case 0xED: return second >= 0x80 && second <= 0x9F;
    case 0xF0: return second >= 0x90 && second <= 0xBF;
    case 0xF4: return second >= 0x80 && second <= 0x8F;
    default: return isContinuation(second);
    }
}

// The length of the tail that must wait for more bytes: an unfinished sequence that can still
// become a scalar. Everything before it decodes now exactly as inside the whole stream, since
// QString::fromUtf8 starts a new step at every byte that is not a continuation byte.
qsizetype unfinishedTailLength(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    for (qsizetype back = 1; back <= qMin<qsizetype>(3, size); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if (isContinuation(byte))
            continue;
        const int length = sequenceLength(byte);
        if (length <= back)
            return 0; // finished, or not a lead at all
        if (back >= 2 && !secondByteFits(byte, static_cast<unsigned char>(bytes[size - back + 1])))
            return 0; // can never be valid: its replacement is due now
        return back;
    }
    return 0;
}

} // namespace

void StreamingTextDecoder::CloseBreakIterator::operator()(UBreakIterator *iterator) const
{
    ubrk_close(iterator);
}

StreamingTextDecoder::StreamingTextDecoder()
{
    UErrorCode status = U_ZERO_ERROR;
    m_graphemes.reset(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
    if (U_FAILURE(status))
        throw TextError(QStringLiteral("Cannot find the grapheme rules: ") + QString::fromLatin1(u_errorName(status)));
}

StreamingTextDecoder::~StreamingTextDecoder() = default;

void StreamingTextDecoder::feed(QByteArrayView bytes, const CharacterHandler &handler)
{
    QByteArray joined;
    if (!m_heldBytes.isEmpty()) {
        joined = m_heldBytes + bytes.toByteArray();
        bytes = joined;
    }
    const qsizetype tail = unfinishedTailLength(bytes);
    m_pending += QString::fromUtf8(bytes.first(bytes.size() - tail));
    m_heldBytes = bytes.last(tail).toByteArray();
    handOverComplete(handler, false);
}

void StreamingTextDecoder::finish(const CharacterHandler &handler)
{
    // Decoded as the end of the whole text: a cut-off sequence becomes what fromUtf8 makes of it.
    m_pending += QString::fromUtf8(m_heldBytes);
    m_heldBytes.clear();
    handOverComplete(handler, true);
}

void StreamingTextDecoder::handOverComplete(const CharacterHandler &handler, bool atEnd)
{
    if (m_pending.isEmpty())
        return;
    // The pending text starts at a boundary, so the rules see all the context they need.
    UErrorCode status = U_ZERO_ERROR;
    ubrk_setText(m_graphemes.get(), reinterpret_cast<const UChar *>(m_pending.utf16()), int32_t(m_pending.size()),
                 &status);
    qsizetype start = 0;
    for (int32_t end = ubrk_following(m_graphemes.get(), 0); end != UBRK_DONE;
         end = ubrk_next(m_graphemes.get())) {
        if (end == m_pending.size() && !atEnd)
            break; // the next scalar may still join it
        handler(m_pending.sliced(start, end - start));
        start = end;
    }
    m_pending.remove(0, start);
}
