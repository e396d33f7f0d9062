// Decodes any bytes as a streamed reply, cut where the first bytes say: the characters must be
// those of the stream in one piece, and their text exactly QString::fromUtf8 of the bytes.
#include "server/StreamingTextDecoder.h"

#include <QStringList>

#include <cstdlib>

namespace {

QStringList decoded(QByteArrayView bytes, QByteArrayView cuts)
{
    StreamingTextDecoder decoder;
    QStringList characters;
    const auto collect = [&](const QString &character) {
        if (character.isEmpty())
            std::abort();
        characters.append(character);
    };
    qsizetype start = 0;
    for (const char cut : cuts) {
        const qsizetype length = qMin<qsizetype>(static_cast<unsigned char>(cut) % 8, bytes.size() - start);
        decoder.feed(bytes.sliced(start, length), collect);
        start += length;
    }
    decoder.feed(bytes.sliced(start), collect);
    decoder.finish(collect);
    return characters;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte tells how many of the following bytes give the piece lengths.
    if (size == 0)
        return 0;
    const qsizetype cutCount = qMin<qsizetype>(data[0], qsizetype(size) - 1);
    const QByteArrayView cuts(reinterpret_cast<const char *>(data) + 1, cutCount);
    const QByteArrayView bytes(reinterpret_cast<const char *>(data) + 1 + cutCount, qsizetype(size) - 1 - cutCount);

    const QStringList whole = decoded(bytes, {});
    if (whole.join(QString()) != QString::fromUtf8(bytes))
        std::abort();
    if (decoded(bytes, cuts) != whole)
        std::abort();
    return 0;
}
