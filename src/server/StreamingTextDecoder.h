#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

struct UBreakIterator;

// Turns a UTF-8 byte stream into user-perceived characters (extended grapheme clusters, by ICU's
// rules) as they become complete: a character is handed over once the first scalar of the next one
// has arrived, since combining marks may still extend it, and the last one at the end. The text
// is exactly QString::fromUtf8 of the whole stream, wherever the stream was split: each
// ill-formed sequence becomes U+FFFD as soon as it can no longer begin a valid one.
class StreamingTextDecoder
{
public:
    using CharacterHandler = std::function<void(const QString &character)>;

    StreamingTextDecoder();
    ~StreamingTextDecoder();
    StreamingTextDecoder(const StreamingTextDecoder &) = delete;
    StreamingTextDecoder &operator=(const StreamingTextDecoder &) = delete;

    void feed(QByteArrayView bytes, const CharacterHandler &handler);
    void finish(const CharacterHandler &handler);

private:
    struct CloseBreakIterator
    {
        void operator()(UBreakIterator *iterator) const;
    };

    void handOverComplete(const CharacterHandler &handler, bool atEnd);

    QByteArray m_heldBytes; // the start of a UTF-8 sequence that the next bytes may complete
    QString m_pending;      // the last character so far, which may still grow
    std::unique_ptr<UBreakIterator, CloseBreakIterator> m_graphemes;
};
