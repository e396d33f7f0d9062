#include "server/StreamingTextDecoder.h"

#include <QTest>

// Pieces of a stream, and what has been handed over after each piece and at the end.
class StreamingTextDecoderTest : public QObject
{
    Q_OBJECT

private slots:
    void handsOverEachCharacterOnceTheNextBegins_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QStringList>("afterEachPiece"); // characters handed over so far, joined by "|"
        QTest::addColumn<QString>("atEnd");

        QTest::newRow("combining accent waits for the next scalar")
            << QList<QByteArray>{"e", "\xCC\x81", "x"} << QStringList{"", "", "e\u0301"} << QStringLiteral("e\u0301|x");
        QTest::newRow("sequence split inside its bytes")
            << QList<QByteArray>{"a\xE6", "\x97", "\xA5" "b"} << QStringList{"", "", "a|\u65E5"} << QStringLiteral("a|\u65E5|b");
        QTest::newRow("emoji with modifier and joiner stays one")
            << QList<QByteArray>{"\xF0\x9F\x91\x8D", "\xF0\x9F\x8F\xBD", "\xE2\x80\x8D", "\xE2\x99\x82", "!"}
            << QStringList{"", "", "", "", "\U0001F44D\U0001F3FD\u200D\u2642"} << QStringLiteral("\U0001F44D\U0001F3FD\u200D\u2642|!");
        QTest::newRow("ill-formed bytes") << QList<QByteArray>{"\xFF" "a", "\xC0"} << QStringList{"\uFFFD", "\uFFFD|a"}
                                          << QStringLiteral("\uFFFD|a|\uFFFD");
        QTest::newRow("stream ends inside a sequence") << QList<QByteArray>{"a\xF0\x9F"} << QStringList{""}
                                                       << QStringLiteral("a|\uFFFD");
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
            QCOMPARE(handedOver.join(u'|'), afterEachPiece[index]);
        }
        decoder.finish(collect);
        QCOMPARE(handedOver.join(u'|'), atEnd);
    }

    void emptyStreamHandsOverNothing()
    {
        StreamingTextDecoder decoder;
        int count = 0;
        decoder.finish([&](const QString &) { ++count; });
        QCOMPARE(count, 0);
    }
};

QTEST_GUILESS_MAIN(StreamingTextDecoderTest)
#include "tst_streamingtextdecoder.moc"
