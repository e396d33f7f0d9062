#include "platform/desktop/linux/FileDialogSavePanel.h"

#include "platform/desktop/linux/DialogStacking.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

std::optional<QUrl> FileDialogSavePanel::runModal(const QString &suggestedName, const QString &message)
{
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The desktop's own dialog cannot show a message; Qt's can.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.selectFile(suggestedName);
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout())) {
        auto *label = new QLabel(message, &dialog);
        label->setObjectName(QStringLiteral("savePanelMessage"));
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    }
    // The application comes to the front with the dialog: it often follows an upload that failed
    // while the user worked elsewhere, and the chat panel must not cover it.
    keepAboveFloatingWindows(dialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty())
        return std::nullopt;
    return dialog.selectedUrls().constFirst();
}
