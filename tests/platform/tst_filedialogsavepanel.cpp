/*
 * Opens the real save dialog and operates it from within its own modal loop. The call that runs
 * the dialog blocks, so the helper first queues a zero timer; it fires inside that loop, finds the
 * active modal widget and passes it to the test's action. The action must accept or reject the
 * dialog, or the call does not return.
 */
#include "platform/desktop/linux/FileDialogSavePanel.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace {

// Runs the panel and hands the open dialog to the action once its modal loop runs.
std::optional<QUrl> runWith(const QString &name, const QString &message, const std::function<void(QFileDialog &)> &action)
{
    // The action is copied into the timer's function. If no dialog is found the process aborts,
    // since nothing else would end the wait.
    QTimer::singleShot(0, qApp, [action] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            qFatal("no save dialog is open");
        action(*dialog);
    });
    return FileDialogSavePanel().runModal(name, message);
}

} // namespace

class TestFileDialogSavePanel : public QObject
{
    Q_OBJECT

private slots:
    // It follows a failed upload, with the chat panel on screen: the dialog comes to the front,
    // above the panel, with the message and the suggested name.
    void opensInFrontWithTheMessageAndName()
    {
        QWindow panel;
        panel.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        panel.resize(400, 80);
        panel.show();
        QVERIFY(QTest::qWaitForWindowActive(&panel));
        QTemporaryDir folder;
        const QString message = QStringLiteral("An error occurred while uploading: offline\n\nChoose a location to save your recording");
        // These are filled in by the action and checked after the dialog has closed: a failed
        // check inside the lambda would return with the dialog still open and its loop running.
        QString shownMessage;
        QWindow *transientParent = nullptr;
        bool active = false;
        bool modal = false;
        const std::optional<QUrl> chosen =
            runWith(QStringLiteral("Recording 2024-05-01T09.30.00Z.png"), message, [&](QFileDialog &dialog) {
                if (const auto *label = dialog.findChild<QLabel *>(QStringLiteral("savePanelMessage")))
                    shownMessage = label->text();
                transientParent = dialog.windowHandle()->transientParent();
                active = QTest::qWaitForWindowActive(&dialog, 3000);
                modal = dialog.isModal();
                dialog.setDirectory(folder.path());
                dialog.selectFile(QStringLiteral("Recording 2024-05-01T09.30.00Z.png"));
                // Called by name because QFileDialog makes accept() protected; the call still
                // reaches its override.
                QMetaObject::invokeMethod(&dialog, "accept");
            });
        QCOMPARE(shownMessage, message);
        QCOMPARE(transientParent, &panel);
        QVERIFY(active);
        QVERIFY(modal);
        QCOMPARE(chosen, QUrl::fromLocalFile(folder.filePath(QStringLiteral("Recording 2024-05-01T09.30.00Z.png"))));
    }

    void cancelledChoosesNothing()
    {
        QCOMPARE(runWith(QStringLiteral("Recording.png"), QString(), [](QFileDialog &dialog) { QMetaObject::invokeMethod(&dialog, "reject"); }), std::nullopt);
    }
};

QTEST_MAIN(TestFileDialogSavePanel)
#include "tst_filedialogsavepanel.moc"
