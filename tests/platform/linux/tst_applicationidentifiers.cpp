/*
 * Checks that ApplicationIdentifiers::translate brings the different names a program has on Linux,
 * window classes and desktop file names alike, to one identifier for each application.
 */
#include "platform/screen/linux/ApplicationIdentifiers.h"

#include <QTest>

class TestApplicationIdentifiers : public QObject
{
    Q_OBJECT

private slots:
    void translate_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("identifier");
        QTest::newRow("Firefox class") << "Firefox" << "org.mozilla.firefox";
        // Both the file suffix and the variant of the name have to be seen through to reach the
        // same identifier as the plain class.
        QTest::newRow("Firefox desktop file") << "firefox-esr.desktop" << "org.mozilla.firefox";
        QTest::newRow("Chrome class") << "Google-chrome" << "com.google.Chrome";
        QTest::newRow("Chromium") << "chromium" << "com.google.Chrome";
        QTest::newRow("Edge") << "Microsoft-edge" << "com.microsoft.edgemac";
        QTest::newRow("Zoom") << "zoom" << "us.zoom.xos";
        QTest::newRow("Slack") << "Slack" << "com.tinyspeck.slackmacgap";
        QTest::newRow("Figma client") << "figma-linux" << "com.figma.Desktop";
        QTest::newRow("Figma client Flatpak") << "io.github.Figma_Linux.figma_linux.desktop" << "com.figma.Desktop";
        // A name with no translation comes back unchanged, neither emptied nor refused.
        QTest::newRow("unknown stays as given") << "org.gnome.Terminal" << "org.gnome.Terminal";
    }

    void translate()
    {
        QFETCH(QString, name);
        QFETCH(QString, identifier);
        QCOMPARE(ApplicationIdentifiers::translate(name), identifier);
    }
};

// Only strings are compared, so the test needs no display.
QTEST_GUILESS_MAIN(TestApplicationIdentifiers)
#include "tst_applicationidentifiers.moc"
