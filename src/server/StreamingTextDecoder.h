#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Turns a UTF-8 byte stream into user-perceived characters (extended grapheme clusters) as they
// become complete: a character is handed over once the first scalar of the next one has arrived,
// since combining marks may still extend it, and the last one at the end. Ill-formed bytes become
// U+FFFD.
class StreamingTextDecoder
{
public:
    using CharacterHandler = std::function<void(const QString &character)>;

    void feed(QByteArrayView bytes, const CharacterHandler &handler);
    void finish(const CharacterHandler &handler);

private:
    void handOverComplete(const CharacterHandler &handler, bool atEnd);

    QByteArray m_incompleteBytes; // the start of a UTF-8 sequence split by the stream
    QString m_pending;            // text whose last character may still grow
};
