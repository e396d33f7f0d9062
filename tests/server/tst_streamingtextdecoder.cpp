/*
 * Feeds bytes to a StreamingTextDecoder in pieces and checks which characters reach its callback,
 * in what order and how early. A character here is what a reader sees as one, so it may span
 * several code points, and it is held back until later bytes show that it has ended. Each case
 * feeds its pieces in stream order and then calls finish, which hands over what is still held. The
 * table of pieces pins down the timing, while the split tests compare final lists and use
 * QString::fromUtf8 as an independent reference for the text.
 */
#include "server/StreamingTextDecoder.h"

#include <QRandomGenerator>
#include <QTest>

// Pieces of a stream, and what has been handed over after each piece and at the end.
class StreamingTextDecoderTest : public QObject
{
    Q_OBJECT

    static QStringList decodedInPieces(const QByteArray &bytes, const QList<qsizetype> &cuts)
    {
        StreamingTextDecoder decoder;
        QStringList handedOver;
        const auto collect = [&](const QString &character) { handedOver.append(character); };
        qsizetype start = 0;
        for (const qsizetype cut : cuts) {
            // Cuts must be ascending offsets within the bytes, or sliced gets an invalid range.
            // With four bytes and cuts {1, 3} the pieces are [0, 1), [1, 3) and, after the loop,
            // [3, 4).
            decoder.feed(QByteArrayView(bytes).sliced(start, cut - start), collect);
            start = cut;
        }
        decoder.feed(QByteArrayView(bytes).sliced(start), collect);
        decoder.finish(collect);
        return handedOver;
    }

private slots:
    void handsOverEachCharacterOnceTheNextBegins_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QStringList>("afterEachPiece"); // characters handed over so far, joined by "|"
        QTest::addColumn<QString>("atEnd");

        // CC 81 is U+0301, which joins the held "e"; only "x" proves that nothing more will
        // attach.
        QTest::newRow("combining accent waits for the next scalar")
            << QList<QByteArray>{"e", "\xCC\x81", "x"} << QStringList{"", "", "e\u0301"} << QStringLiteral("e\u0301|x");
        // E6 alone does not release "a", since the scalar it starts is still unknown. The literal
        // is broken before "b" because a hex escape would take that letter as another digit.
        QTest::newRow("sequence split inside its bytes")
            << QList<QByteArray>{"a\xE6", "\x97", "\xA5" "b"} << QStringList{"", "", "a|\u65E5"} << QStringLiteral("a|\u65E5|b");
        QTest::newRow("emoji with modifier and joiner stays one")
            << QList<QByteArray>{"\xF0\x9F\x91\x8D", "\xF0\x9F\x8F\xBD", "\xE2\x80\x8D", "\xE2\x99\x82", "!"}
            << QStringList{"", "", "", "", "\U0001F44D\U0001F3FD\u200D\u2642"} << QStringLiteral("\U0001F44D\U0001F3FD\u200D\u2642|!");
        QTest::newRow("ill-formed bytes") << QList<QByteArray>{"\xFF" "a", "\xC0"} << QStringList{"\uFFFD", "\uFFFD|a"}
                                          << QStringLiteral("\uFFFD|a|\uFFFD");
        // The unfinished sequence gives one replacement for each of its two bytes, and only finish
        // can tell that no more bytes follow.
        QTest::newRow("stream ends inside a sequence") << QList<QByteArray>{"a\xF0\x9F"} << QStringList{""}
                                                       << QStringLiteral("a|\uFFFD|\uFFFD");
        QTest::newRow("byte that never leads is replaced at once") << QList<QByteArray>{"a", "\xFF"} << QStringList{"", "a"}
                                                                  << QStringLiteral("a|\uFFFD");
        // After E0 a valid second byte is A0 to BF, so 80 settles the matter without a third byte.
        // The first replacement releases "a", the second releases the first, and the second stays
        // held until finish.
        QTest::newRow("overlong second byte is replaced at once") << QList<QByteArray>{"a\xE0", "\x80"}
                                                                  << QStringList{"", "a|\uFFFD"}
                                                                  << QStringLiteral("a|\uFFFD|\uFFFD");
        // ED A0 could only lead to a surrogate, from U+D800 up, which UTF-8 does not allow.
        QTest::newRow("surrogate second byte is replaced at once") << QList<QByteArray>{"a\xED\xA0"}
                                                                   << QStringList{"a|\uFFFD"} << QStringLiteral("a|\uFFFD|\uFFFD");
        // F4 90 would start at U+110000, one past the last code point.
        QTest::newRow("beyond U+10FFFF is replaced at once") << QList<QByteArray>{"a\xF4\x90"}
                                                             << QStringList{"a|\uFFFD"} << QStringLiteral("a|\uFFFD|\uFFFD");
        QTest::newRow("line break pair") << QList<QByteArray>{"\r", "\n", "z"} << QStringList{"", "", "\r\n"}
                                         << QStringLiteral("\r\n|z");
    }
    void handsOverEachCharacterOnceTheNextBegins()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QStringList, afterEachPiece);
        QFETCH(QString, atEnd);

        StreamingTextDecoder decoder;
        QStringList handedOver;
        const auto collect = [&](const QString &character) { handedOver.append(character); };
        for (qsizetype index = 0; index < pieces.size(); ++index) {
            decoder.feed(pieces[index], collect);
            // Comparing inside the loop catches a character that comes too early or too late,
            // which the final list would hide. An empty list joins to "", so "" means nothing has
            // been handed over yet.
            QCOMPARE(handedOver.join(u'|'), afterEachPiece[index]);
        }
        decoder.finish(collect);
        QCOMPARE(handedOver.join(u'|'), atEnd);
    }

    // Every split of the bytes, down to one byte a piece, gives the same characters.
    void sameCharactersWhereverTheStreamIsSplit_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("characters");
        // Regional indicators pair up from the left, so four in a row must become two flags, not
        // one long character.
        QTest::newRow("flags after an emoji outside the BMP")
            << QByteArray("\xF0\x9F\x98\x80\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8\xF0\x9F\x87\xAC\xF0\x9F\x87\xA7z")
            << QStringList{QStringLiteral("\U0001F600"), QStringLiteral("\U0001F1FA\U0001F1F8"),
                           QStringLiteral("\U0001F1EC\U0001F1E7"), QStringLiteral("z")};
        // The third indicator has no partner and stands alone.
        QTest::newRow("odd flag out") << QByteArray("\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8\xF0\x9F\x87\xACz")
                                      << QStringList{QStringLiteral("\U0001F1FA\U0001F1F8"), QStringLiteral("\U0001F1EC"),
                                                     QStringLiteral("z")};
        QTest::newRow("cut sequence before a letter") << QByteArray("c\xE2\x82" "d")
                                                      << QStringList{"c", "\uFFFD", "\uFFFD", "d"};
        QTest::newRow("cut sequence at the end") << QByteArray("c\xE2\x82") << QStringList{"c", "\uFFFD", "\uFFFD"};
        QTest::newRow("never a lead, then a continuation") << QByteArray("x\xFF\x80") << QStringList{"x", "\uFFFD", "\uFFFD"};
        QTest::newRow("overlong and surrogate") << QByteArray("\xE0\x80\x80\xED\xA0\x80")
                                                << QStringList(6, QStringLiteral("\uFFFD"));
        QTest::newRow("noncharacter is kept") << QByteArray("\xEF\xBF\xBE") << QStringList{"\uFFFE"};
    }
    void sameCharactersWhereverTheStreamIsSplit()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, characters);
        // Checks the table row itself against Qt before the decoder is tried.
        QCOMPARE(characters.join(QString()), QString::fromUtf8(bytes));
        // The first entry stays empty, for the whole input in one piece; the second collects every
        // cut, for one byte a piece. Three bytes give {}, {1, 2}, {1} and {2}.
        QList<QList<qsizetype>> splits{{}, {}};
        for (qsizetype cut = 1; cut < bytes.size(); ++cut) {
            splits.append(QList<qsizetype>{cut});
            splits[1].append(cut);
        }
        for (const QList<qsizetype> &cuts : std::as_const(splits))
            QCOMPARE(decodedInPieces(bytes, cuts), characters);
    }

    // Random bytes, mostly from the ranges where sequences go wrong, at random splits.
    void randomSplitsDecodeAsOnePiece()
    {
        // The fixed seed repeats the same inputs on each run, so a failure can be reproduced.
        QRandomGenerator generator(11);
        // BB is not in the list, so the byte order mark EF BB BF, which QString::fromUtf8 drops at
        // the start, cannot come up.
        static const unsigned char interesting[] = {'a', 0x80, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xCC, 0xE0, 0xE2,
                                                    0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 0x81, 0x87, 0x8D};
        for (int round = 0; round < 2000; ++round) {
            QByteArray bytes;
            // The upper bound is exclusive, so lengths run from 1 to 23.
            const int length = generator.bounded(1, 24);
            for (int index = 0; index < length; ++index)
                bytes.append(char(interesting[generator.bounded(int(std::size(interesting)))]));
            QList<qsizetype> cuts;
            // Each inner offset becomes a cut about one time in three, in the ascending order
            // decodedInPieces needs.
            for (qsizetype cut = 1; cut < bytes.size(); ++cut) {
                if (generator.bounded(3) == 0)
                    cuts.append(cut);
            }
            // The joined text is checked against Qt, which says nothing about where characters
            // divide; comparing the lists then checks that the divisions do not depend on the
            // cuts.
            const QStringList whole = decodedInPieces(bytes, {});
            QCOMPARE(whole.join(QString()), QString::fromUtf8(bytes));
            QVERIFY2(decodedInPieces(bytes, cuts) == whole, bytes.toHex(' ').constData());
        }
    }

    void emptyStreamHandsOverNothing()
    {
        StreamingTextDecoder decoder;
        int count = 0;
        // With nothing fed, finish must not hand over even an empty string, which a count reveals.
        decoder.finish([&](const QString &) { ++count; });
        QCOMPARE(count, 0);
    }
};

QTEST_GUILESS_MAIN(StreamingTextDecoderTest)
#include "tst_streamingtextdecoder.moc"
