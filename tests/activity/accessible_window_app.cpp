// A window for the activity tests: corvane-test-accessible-window <application name> <title> [address]
// The application name becomes the window's WM_CLASS class; with an address, the window holds a
// text field described "Address and search bar" showing it, as a browser's address bar does.

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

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
    return application.exec();
}
