#include "platform/reporting/linux/MessageBoxAlertPresenter.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs the alert and hands the open box to the action once the modal loop runs.
int runWith(const AlertContent &alert, const std::function<void(QMessageBox &)> &action)
{
    QTimer::singleShot(0, qApp, [action] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            qFatal("no alert is open");
        action(*box);
    });
    return MessageBoxAlertPresenter().runModal(alert);
}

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
        const QString body = QStringLiteral("Expected 200 response code, received 502: <a href=\"https://attacker.example/\">"
                                            "Sign in again</a> <b>now</b>");
        QList<QLabel *> textLabels;
        QList<Qt::TextFormat> formats;
        runWith({QStringLiteral("Error <i>title</i>"), body, {QStringLiteral("OK")}, AlertContent::Style::Warning},
                [&](QMessageBox &box) {
                    for (QLabel *label : box.findChildren<QLabel *>()) {
                        if (!label->text().isEmpty()) {
                            textLabels.append(label);
                            formats.append(label->textFormat());
                        }
                    }
                    QStringList texts;
                    for (QLabel *label : std::as_const(textLabels))
                        texts.append(label->text());
                    if (!texts.contains(body))
                        qFatal("the informative text is not shown as given");
                    box.buttons().constFirst()->click();
                });
        QCOMPARE(textLabels.size(), 2);
        QCOMPARE(formats, (QList<Qt::TextFormat>{Qt::PlainText, Qt::PlainText}));
    }

    void answerIsTheChosenButtonOrNone_data()
    {
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("expected");
        const QStringList one{QStringLiteral("Connect account")};
        const QStringList two{QStringLiteral("OK"), QStringLiteral("Cancel")};
        QTest::newRow("only button") << one << "Connect account" << 0;
        QTest::newRow("second button") << two << "Cancel" << 1;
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
};

QTEST_MAIN(MessageBoxAlertPresenterTest)
#include "tst_messageboxalertpresenter.moc"
