/*
 * Checks the three steps that make a text fit for an alert: shortening without splitting a
 * character, replacing bidirectional controls with visible escapes, and both together within a
 * fixed bound. Lengths count UTF-16 units, as QString does.
 */
#include "diagnostics/AlertText.h"

#include <QTest>

class AlertTextTest : public QObject
{
    Q_OBJECT

private slots:
    void shortenedKeepsWholeCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("maximum");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fits") << QStringLiteral("abc") << qsizetype(3) << QStringLiteral("abc");
        // The ellipsis counts towards the maximum: two letters and the ellipsis make three.
        QTest::newRow("one too many") << QStringLiteral("abcd") << qsizetype(3) << QStringLiteral("ab\u2026");
        QTest::newRow("empty") << QString() << qsizetype(3) << QString();
        // U+1F600 is two UTF-16 units: the cut falls between them and takes both out.
        QTest::newRow("surrogate pair at the cut") << QStringLiteral("a\U0001F600bc") << qsizetype(3)
                                                   << QStringLiteral("a\u2026");
        // The pair takes two units and the ellipsis one, which fills the maximum of three exactly.
        QTest::newRow("surrogate pair kept") << QStringLiteral("\U0001F600bcd") << qsizetype(3)
                                             << QStringLiteral("\U0001F600\u2026");
    }
    void shortenedKeepsWholeCharacters()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, maximum);
        QFETCH(QString, expected);
        QCOMPARE(AlertText::shortened(text, maximum), expected);
    }

    void everyBidirectionalControlIsShownAsAnEscape_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        for (const char16_t control : {u'\u202A', u'\u202B', u'\u202C', u'\u202D', u'\u202E', u'\u2066', u'\u2067',
                                       u'\u2068', u'\u2069', u'\u200E', u'\u200F', u'\u061C'}) {
            // Padded to four digits: U+061C gives "61c", then "61C", then "<U+061C>".
            const QString escape = QStringLiteral("<U+%1>").arg(QString::number(control, 16).toUpper().rightJustified(4, u'0'));
            QTest::addRow("U+%04X", unsigned(control)) << QStringLiteral("a") + QChar(control) + QStringLiteral("b")
                                                        << QStringLiteral("a") + escape + QStringLiteral("b");
        }
        // Right-to-left letters and a zero-width space are not direction controls, so they pass
        // unchanged.
        QTest::newRow("other text untouched") << QStringLiteral("\u05E9\u05DC\u05D5\u05DD and \u200B zero width")
                                              << QStringLiteral("\u05E9\u05DC\u05D5\u05DD and \u200B zero width");
    }
    void everyBidirectionalControlIsShownAsAnEscape()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(AlertText::neutralised(text), expected);
    }

    // Escapes are longer than the controls; the fitted text stays within the bound all the same.
    void fittedStaysWithinTheBound()
    {
        // Each control becomes an escape of eight characters, so 5000 of them grow to 40,000.
        const QString controls(5000, QChar(0x202E));
        const QString fitted = AlertText::fitted(controls);
        // The bound must apply to the text after escaping; the ellipsis checked below is part of
        // this size.
        QCOMPARE(fitted.size(), AlertText::maximumCharacters);
        QVERIFY(!fitted.contains(QChar(0x202E)));
        QVERIFY(fitted.startsWith(QStringLiteral("<U+202E><U+202E>")));
        QVERIFY(fitted.endsWith(QChar(0x2026)));
    }
};

// No application object is needed, since these are plain string functions.
QTEST_APPLESS_MAIN(AlertTextTest)
#include "tst_alerttext.moc"
