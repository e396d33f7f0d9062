#include "platform/reporting/linux/MessageBoxAlertPresenter.h"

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

} // namespace

int MessageBoxAlertPresenter::runModal(const AlertContent &alert)
{
    QMessageBox box;
    box.setIcon(iconFor(alert.style));
    box.setText(alert.messageText);
    box.setInformativeText(alert.informativeText);
    box.setTextFormat(Qt::PlainText);

    QList<QAbstractButton *> buttons;
    const QStringList titles = alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
    for (const QString &title : titles)
        buttons.append(box.addButton(title, buttons.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    box.setDefaultButton(qobject_cast<QPushButton *>(buttons.first()));

    box.exec();
    return qMax(0, buttons.indexOf(box.clickedButton()));
}
