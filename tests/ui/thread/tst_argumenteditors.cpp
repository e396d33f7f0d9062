/*
 * Creates the Dropdown and JSONTableView items of the QML module in a harness window and checks
 * how labels are rendered, when a date edit is reported and whether the editors' borders line up.
 * Each test builds its own harness, passes the rows or options in as variant maps, and then looks
 * up inner items by name to read their properties or send them input.
 */
#include "QuickItemHelpers.h"
#include "ViewHarness.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Refers to the plugin class so that the linker keeps a statically linked plugin; without it the
// harness could not import Corvane.Thread.
Q_IMPORT_QML_PLUGIN(Corvane_ThreadPlugin)

// The action card's argument editors as the table lays them out.
class ArgumentEditorsTest : public QObject
{
    Q_OBJECT

private slots:
    void dropdownShowsLabelsVerbatim_data();
    void dropdownShowsLabelsVerbatim();
    void dateFieldWritesOnlyWhatWasTyped();
    void editorsShareTheBorderWidth();

private:
    static QVariantMap dateRow()
    {
        return {{"key", "when"},
                {"name", "When"},
                {"editor", "dateEditor"},
                {"date", QDateTime::fromString(QStringLiteral("2024-06-03T10:00:00Z"), Qt::ISODate)}};
    }
};

void ArgumentEditorsTest::dropdownShowsLabelsVerbatim_data()
{
    // Each label changes when it is read as rich text: "R&amp;D", for instance, would be drawn as
    // "R&D".
    QTest::addColumn<QString>("label");
    QTest::newRow("markup") << "<b>general</b>";
    QTest::newRow("entity") << "R&amp;D";
    QTest::newRow("link") << "<a href=\"https://example.org\">x</a>";
}

void ArgumentEditorsTest::dropdownShowsLabelsVerbatim()
{
    QFETCH(QString, label);
    ViewHarness harness(QStringLiteral("Corvane.Thread"));
    QQuickItem *dropdown = harness.create(QStringLiteral("Dropdown"),
                                          {{"dynamicOptions", QVariantList{QVariantMap{{"value", "v"}, {"label", label}}}},
                                           {"selectedLabel", label}});
    QVERIFY2(dropdown, qPrintable(harness.errors()));
    QQuickItem *selected = findItem(dropdown, "dropdownLabel");
    // The text property reads the same in either format, so the format itself has to be checked.
    QCOMPARE(selected->property("textFormat").toInt(), int(Qt::PlainText));

    clickItem(findItem(dropdown, "dropdownButton"));
    // Searched from the window's content item, not from the dropdown, so the option is found
    // wherever in the window the list is placed.
    QQuickItem *option = waitForItem(harness.window()->contentItem(), "dropdownOptionLabel", isShown);
    QVERIFY(option);
    QCOMPARE(option->property("text").toString(), label);
    QCOMPARE(option->property("textFormat").toInt(), int(Qt::PlainText));
}

void ArgumentEditorsTest::dateFieldWritesOnlyWhatWasTyped()
{
    ViewHarness harness(QStringLiteral("Corvane.Thread"), QSize(400, 120));
    // The second row is there to take the focus away from the date field.
    QQuickItem *table = harness.create(QStringLiteral("JSONTableView"),
                                       {{"rows", QVariantList{dateRow(), QVariantMap{{"key", "text"}, {"name", "Text"}, {"editor", "textField"}, {"text", "x"}}}}});
    QVERIFY2(table, qPrintable(harness.errors()));
    table->setWidth(400);
    // The table is known here only as a QQuickItem, so the signal has to be named by its
    // signature; a mismatch shows up at run time, not when compiling.
    QSignalSpy dates(table, SIGNAL(fieldDateEdited(QString, QDateTime)));
    QQuickItem *field = findItem(table, "dateField");
    QQuickItem *text = findItem(table, "valueTextField");

    // In and out again without typing: the argument keeps its text.
    field->forceActiveFocus();
    text->forceActiveFocus();
    // Makes sure the field was really left; otherwise the empty spy below would prove nothing.
    QVERIFY(!field->hasActiveFocus());
    QCOMPARE(dates.size(), 0);

    field->forceActiveFocus();
    // Replaces the last digit of the seconds: "00" becomes "0" and then "05". Only the seconds
    // change, so the result in UTC does not depend on the local time zone.
    QTest::keyClick(harness.window(), Qt::Key_End);
    QTest::keyClick(harness.window(), Qt::Key_Backspace);
    QTest::keyClick(harness.window(), '5');
    text->forceActiveFocus();
    // Three key presses but one signal: the edit is reported when the field is left, not for each
    // key.
    QCOMPARE(dates.size(), 1);
    QCOMPARE(dates.first().at(1).toDateTime().toUTC(), QDateTime::fromString(QStringLiteral("2024-06-03T10:00:05Z"), Qt::ISODate));
}

void ArgumentEditorsTest::editorsShareTheBorderWidth()
{
    ViewHarness harness(QStringLiteral("Corvane.Thread"), QSize(400, 160));
    QQuickItem *table = harness.create(
        QStringLiteral("JSONTableView"),
        {{"rows", QVariantList{dateRow(), QVariantMap{{"key", "text"}, {"name", "Text"}, {"editor", "textField"}, {"text", "x"}},
                               QVariantMap{{"key", "channel"}, {"name", "Channel"}, {"editor", "dropdown"}, {"options", QVariantList{}},
                                           {"selectedLabel", "Select an option"}}}}});
    QVERIFY2(table, qPrintable(harness.errors()));
    table->setWidth(400);
    // The borders are indexed up to 2 below, so all three have to exist first.
    QVERIFY(waitForFrameUntil(harness.window(), [table] { return findItems(table, "roundedBorder").size() == 3; }));
    QList<QRectF> borders;
    // The borders have different parents, so their edges can only be compared in scene
    // coordinates.
    for (QQuickItem *border : findItems(table, "roundedBorder"))
        borders.append(border->mapRectToScene(border->boundingRect()));
    QCOMPARE(borders[0].right(), borders[1].right());
    QCOMPARE(borders[2].right(), borders[1].right());
    // Only the first two borders must share their left edge; the third is held to the right edge
    // alone.
    QCOMPARE(borders[0].left(), borders[1].left());
}

QTEST_MAIN(ArgumentEditorsTest)
#include "tst_argumenteditors.moc"
