// A window for the activity tests: corvane-test-accessible-window <application name> <title> [address]
// The application name becomes the window's WM_CLASS class; with an address, the window holds a
// text field described "Address and search bar" showing it, as a browser's address bar does.
// Lines on standard input change the windows while it runs: "title <text>" renames the window,
// "open <title>" opens a second one, "close" closes the second one.

#include <QApplication>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QVBoxLayout>
#include <QWidget>

#include <unistd.h>

#include <memory>

int main(int argc, char *argv[])
{
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 3)
        return 2;
    QApplication::setApplicationName(arguments[1]);

    QWidget window;
    window.setWindowTitle(arguments[2]);
    auto *layout = new QVBoxLayout(&window);
    if (arguments.size() > 3) {
        auto *address = new QLineEdit(arguments[3]);
        address->setAccessibleDescription(QStringLiteral("Address and search bar"));
        layout->addWidget(address);
    }
    window.resize(480, 200);
    window.show();

    std::unique_ptr<QWidget> second;
    QByteArray pending;
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t length = read(STDIN_FILENO, buffer, sizeof buffer);
        if (length <= 0) {
            commands.setEnabled(false);
            return;
        }
        pending.append(buffer, length);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            const QString command = line.section(u' ', 0, 0);
            const QString text = line.section(u' ', 1);
            if (command == QLatin1String("title")) {
                window.setWindowTitle(text);
            } else if (command == QLatin1String("open")) {
                second = std::make_unique<QWidget>();
                second->setWindowTitle(text);
                second->resize(320, 120);
                second->show();
            } else if (command == QLatin1String("close")) {
                second.reset();
            }
        }
    });
    return application.exec();
}
