#include "platform/reporting/linux/MessageBoxAlertPresenter.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {

QMessageBox::Icon iconFor(AlertContent::Style style)
{
    switch (style) {
    case AlertContent::Style::Informational:
        return QMessageBox::Information;
    case AlertContent::Style::Critical:
        return QMessageBox::Critical;
    case AlertContent::Style::Warning:
        break;
    }
    return QMessageBox::Warning;
}

// QMessageBox reads a box closed by its window or by Escape as its escape button, which for a
// single button is that button: here both close the box with no button chosen.
class AlertBox final : public QMessageBox
{
protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->matches(QKeySequence::Cancel)) {
            reject();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent *event) override { QDialog::closeEvent(event); }
};

} // namespace

int MessageBoxAlertPresenter::runModal(const AlertContent &alert)
{
    AlertBox box;
    box.setIcon(iconFor(alert.style));
    box.setText(alert.messageText);
    box.setInformativeText(alert.informativeText);
    // Alerts carry server text: no markup, no links. QMessageBox::setTextFormat reaches only the
    // main text, so every label is set.
    for (QLabel *label : box.findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);

    QList<QAbstractButton *> buttons;
    const QStringList titles = alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
    for (const QString &title : titles)
        buttons.append(box.addButton(title, buttons.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    box.setDefaultButton(qobject_cast<QPushButton *>(buttons.first()));

    box.exec();
    const qsizetype chosen = buttons.indexOf(box.clickedButton());
    return chosen < 0 ? noAnswer : int(chosen);
}
