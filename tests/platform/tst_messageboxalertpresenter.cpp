/*
 * Drives real message boxes through the alert presenter and checks what they show, what they
 * answer and where they open. The presenter blocks in a modal loop, so each test hands in an
 * action that runs inside that loop, inspects the open box and closes it. Results travel out
 * through captured variables and are compared after the call returns. An action that left its box
 * open would keep the test waiting.
 */
#include "platform/reporting/linux/MessageBoxAlertPresenter.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QWindow>
#include <QTimer>

#include <functional>

namespace {

// Runs the alert and hands the open box to the action once the modal loop runs.
int runWith(MessageBoxAlertPresenter &presenter, const AlertContent &alert, const std::function<void(QMessageBox &)> &action)
{
    // Queued before the blocking call, the zero timer fires once the modal loop handles events.
    // Run directly, the action would come before there is a box.
    QTimer::singleShot(0, qApp, [action] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Ends the process: with no box to act on, the action could never close the alert.
        if (!box)
            qFatal("no alert is open");
        action(*box);
    });
    // Returns after the action has closed the box, so what the action captured is complete by
    // then.
    return presenter.runModal(alert);
}

// Uses a fresh presenter for one alert. Tests about repeated alerts must pass their own, since the
// count of repeats belongs to a presenter they share.
int runWith(const AlertContent &alert, const std::function<void(QMessageBox &)> &action)
{
    MessageBoxAlertPresenter presenter;
    return runWith(presenter, alert, action);
}

// Counts top-level message boxes that are visible. A hidden box may still exist, so existence
// alone would count too many.
int visibleAlerts()
{
    int count = 0;
    for (const QWidget *widget : QApplication::topLevelWidgets())
        count += widget->isVisible() && qobject_cast<const QMessageBox *>(widget);
    return count;
}

// For the alerts with a single button this is the one that answers 0.
void clickFirstButton(QMessageBox &box)
{
    box.buttons().constFirst()->click();
}

// One button, so answer 0 means OK and noAnswer means that the alert was dismissed or not shown.
AlertContent errorAlert(const QString &text)
{
    return {QStringLiteral("Error"), text, {QStringLiteral("OK")}, AlertContent::Style::Warning};
}

// Searches by text, so the tests do not depend on the order in which the box lists its buttons. A
// missing title ends the process, which is why nothing is returned after the loop.
QAbstractButton *buttonTitled(QMessageBox &box, const QString &title)
{
    for (QAbstractButton *button : box.buttons()) {
        if (button->text() == title)
            return button;
    }
    qFatal("no such button");
}

} // namespace

class MessageBoxAlertPresenterTest : public QObject
{
    Q_OBJECT

private slots:
    void serverTextIsShownAsPlainText()
    {
        // Both the title and the body carry markup. Shown as rich text, the body would turn into a
        // clickable link instead of the characters the server sent.
        const QString body = QStringLiteral("Expected 200 response code, received 502: <a href=\"https://attacker.example/\">"
                                            "Sign in again</a> <b>now</b>");
        QList<QLabel *> textLabels;
        QList<Qt::TextFormat> formats;
        runWith({QStringLiteral("Error <i>title</i>"), body, {QStringLiteral("OK")}, AlertContent::Style::Warning},
                [&](QMessageBox &box) {
                    for (QLabel *label : box.findChildren<QLabel *>()) {
                        // Labels without text, such as the one for the icon, are skipped so that
                        // the count covers the visible texts.
                        if (!label->text().isEmpty()) {
                            textLabels.append(label);
                            // The format is copied while the box is open. After it closes, just
                            // the number of labels is used, not the labels themselves.
                            formats.append(label->textFormat());
                        }
                    }
                    QStringList texts;
                    for (QLabel *label : std::as_const(textLabels))
                        texts.append(label->text());
                    // A label returns its source text in rich mode too, so this proves that the
                    // text arrived unchanged, while the format check below proves how it is drawn.
                    if (!texts.contains(body))
                        qFatal("the informative text is not shown as given");
                    clickFirstButton(box);
                });
        // Two labels: one for the title text and one for the body.
        QCOMPARE(textLabels.size(), 2);
        QCOMPARE(formats, (QList<Qt::TextFormat>{Qt::PlainText, Qt::PlainText}));
    }

    // The action column holds a button title, or "close" or "escape" for the two ways of leaving
    // without a choice.
    void answerIsTheChosenButtonOrNone_data()
    {
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("expected");
        const QStringList one{QStringLiteral("Connect account")};
        const QStringList two{QStringLiteral("OK"), QStringLiteral("Cancel")};
        QTest::newRow("only button") << one << "Connect account" << 0;
        QTest::newRow("second button") << two << "Cancel" << 1;
        // A message box with a single button normally treats closing and Escape as pressing that
        // button. The answer must be noAnswer all the same, or dismissing "Connect account" would
        // count as consent.
        QTest::newRow("one button, closed") << one << "close" << AlertPresenter::noAnswer;
        QTest::newRow("one button, escape") << one << "escape" << AlertPresenter::noAnswer;
        QTest::newRow("two buttons, closed") << two << "close" << AlertPresenter::noAnswer;
        QTest::newRow("two buttons, escape") << two << "escape" << AlertPresenter::noAnswer;
    }

    void answerIsTheChosenButtonOrNone()
    {
        QFETCH(QStringList, buttons);
        QFETCH(QString, action);
        QFETCH(int, expected);
        const int answer = runWith({QStringLiteral("Connect your Corvane account"), QString(), buttons,
                                    AlertContent::Style::Informational},
                                   [action](QMessageBox &box) {
                                       // Closing goes through the window, Escape through the
                                       // keyboard and the rest through a click, so the three
                                       // routes to an answer are covered separately.
                                       if (action == u"close") {
                                           box.close();
                                       } else if (action == u"escape") {
                                           // Pressed on the focused button, from where the key reaches the box.
                                           QTest::keyClick(box.defaultButton(), Qt::Key_Escape);
                                       } else {
                                           buttonTitled(box, action)->click();
                                       }
                                   });
        QCOMPARE(answer, expected);
    }

    // A flood of failing callbacks asks for one alert each: one is shown, the others are counted.
    void sameAlertOnScreenIsNotShownAgain()
    {
        // One presenter serves all the alerts of this test, because it has to know what is already
        // on screen.
        MessageBoxAlertPresenter presenter;
        const AlertContent refused = errorAlert(QStringLiteral("The link was refused"));
        QList<int> repeatAnswers;
        int shownWhileRepeated = 0;
        int shownWithAnother = 0;
        int anotherAnswer = 0;
        const int answer = runWith(presenter, refused, [&](QMessageBox &box) {
            for (int repeat = 1; repeat <= 3; ++repeat) {
                // The log line must carry the running count, so the pattern is rebuilt with 1, 2
                // and 3. An expected message that does not arrive fails the test as well.
                QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("not shown again \\(%1 so far\\): Error: The link "
                                                                                  "was refused$").arg(repeat)));
                // Called from inside the first alert's loop, this has to return at once with
                // noAnswer. If it opened a box, nobody would be there to close it.
                repeatAnswers << presenter.runModal(refused);
            }
            // Taken after three repeats and before the other alert opens, so 1 means that no
            // repeat added a box.
            shownWhileRepeated = visibleAlerts();
            // Another text is another alert: it opens over the first.
            anotherAnswer = runWith(presenter, errorAlert(QStringLiteral("The server is down")), [&](QMessageBox &other) {
                // Counted while the second alert lies over the first, hence 2.
                shownWithAnother = visibleAlerts();
                clickFirstButton(other);
            });
            // The inner alert is already closed here, so the nested loops end in reverse order of
            // opening.
            clickFirstButton(box);
        });
        QCOMPARE(answer, 0);
        // Three repeats, three times noAnswer, while the alert on screen still gets its own answer
        // 0.
        QCOMPARE(repeatAnswers, QList<int>(3, AlertPresenter::noAnswer));
        QCOMPARE(shownWhileRepeated, 1);
        QCOMPARE(shownWithAnother, 2);
        QCOMPARE(anotherAnswer, 0);
        // Once closed, the same alert is shown again.
        QCOMPARE(runWith(presenter, refused, clickFirstButton), 0);
    }

    // The first two texts have the same length, 102,400 characters: one without a place to break a
    // line, the other five characters repeated 20,480 times. The third is a short sentence with
    // one word too long for a line.
    void longServerTextWraps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("100 KB without a break") << QString(100 * 1024, u'x');
        QTest::newRow("100 KB of words") << QStringLiteral("word ").repeated(20 * 1024);
        QTest::newRow("a long address") << QStringLiteral("Failed: https://example.com/") + QString(300, u'a');
    }

    // All of the text can be read, in a box that fits on a screen.
    void longServerTextWraps()
    {
        QFETCH(QString, text);
        QSize boxSize;
        QString shown;
        runWith(errorAlert(text), [&](QMessageBox &box) {
            // The size is read while the box is open, after its layout has been done for this
            // text.
            boxSize = box.size();
            // The text is taken from the view if that is on screen. Otherwise the string stays
            // empty and the comparison below fails, so a hidden view does not pass.
            if (const auto *view = box.findChild<QPlainTextEdit *>(QStringLiteral("alertInformativeText")); view && view->isVisible())
                shown = view->toPlainText();
            clickFirstButton(box);
        });
        // Wrapping and scrolling must not shorten the text or insert line breaks into it.
        QCOMPARE(shown, text);
        // The size is put into the failure message, since a bare false would not say which side
        // was too large.
        QVERIFY2(boxSize.width() <= 800 && boxSize.height() <= 600,
                 qPrintable(QStringLiteral("%1 x %2").arg(boxSize.width()).arg(boxSize.height())));
    }

    // The chat panel stays on top of every window: an alert must open above it, not under it.
    void alertOpensAboveTheFloatingPanel()
    {
        // Stands in for the panel with the same kind of flags: a frameless tool window that stays
        // on top.
        QWindow panel;
        panel.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        panel.resize(400, 80);
        panel.show();
        // The panel has to be on screen before the alert opens, or there would be no visible
        // window to attach to.
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QWindow *transientParent = nullptr;
        bool staysOnTop = false;
        runWith(errorAlert(QStringLiteral("Connect your account")), [&](QMessageBox &box) {
            // The native window is asked, not the widget, because stacking is settled between
            // native windows.
            transientParent = box.windowHandle()->transientParent();
            staysOnTop = box.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
            clickFirstButton(box);
        });
        // Both conditions are needed: the parent ties the alert to the panel, and the flag puts it
        // in the same topmost layer.
        QCOMPARE(transientParent, &panel);
        QVERIFY(staysOnTop);
    }
};

// Widgets need a full application object, unlike the tests that run without a GUI.
QTEST_MAIN(MessageBoxAlertPresenterTest)
#include "tst_messageboxalertpresenter.moc"
