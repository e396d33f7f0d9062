#include "app/FloatingPanel.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QScreen>
#include <QTest>

class TestFloatingPanel : public QObject
{
    Q_OBJECT

private slots:
    void placedBelowTheTopOfThePrimaryScreen_data()
    {
        QTest::addColumn<bool>("isHUD");
        QTest::addColumn<QSize>("size");
        QTest::newRow("thread panel") << false << QSize(400, 80);
        QTest::newRow("recording toolbar") << true << QSize(170, 50);
    }

    void placedBelowTheTopOfThePrimaryScreen()
    {
        QFETCH(bool, isHUD);
        QFETCH(QSize, size);
        FloatingPanel panel([](bool) {}, isHUD, size.width(), size.height(), [](FloatingPanel &) { return new QQuickItem; });

        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Centred horizontally, the bottom edge 200 points below the top.
        QCOMPARE(panel.geometry(), QRect(screen.x() + (screen.width() - size.width()) / 2, screen.y() + 200 - size.height(),
                                         size.width(), size.height()));
        QVERIFY(!panel.isVisible());
        QCOMPARE(panel.content()->size(), QSizeF(size));
        QVERIFY(panel.flags().testFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint));
        // The toolbar is see-through and keeps its size; the chat panel can be resized.
        QCOMPARE(panel.color() == QColor(Qt::transparent), isHUD);
        QCOMPARE(panel.minimumSize() == panel.maximumSize(), isHUD);
    }

    void closingResetsTheFlagHidingDoesNot()
    {
        QList<bool> written;
        FloatingPanel panel([&](bool isPresented) { written << isPresented; }, false, 400, 80,
                            [](FloatingPanel &) { return new QQuickItem; });
        panel.makeKeyAndOrderFront();
        QVERIFY(panel.isVisible());
        panel.hide();
        QVERIFY(written.isEmpty());

        panel.makeKeyAndOrderFront();
        panel.close();
        QVERIFY(!panel.isVisible());
        QCOMPARE(written, QList<bool>{false});
        // The same panel can be shown again.
        panel.makeKeyAndOrderFront();
        QVERIFY(panel.isVisible());
    }

    void escapeLeavesThePanelOpen()
    {
        QList<bool> written;
        FloatingPanel panel([&](bool isPresented) { written << isPresented; }, false, 400, 80,
                            [](FloatingPanel &) { return new QQuickItem; });
        panel.makeKeyAndOrderFront();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QTest::keyClick(&panel, Qt::Key_Escape);
        QVERIFY(panel.isVisible());
        QVERIFY(written.isEmpty());
    }

    void resizingTheChatPanelResizesItsContent()
    {
        FloatingPanel panel([](bool) {}, false, 400, 80, [](FloatingPanel &) { return new QQuickItem; });
        panel.resize(500, 300);
        panel.makeKeyAndOrderFront();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QCOMPARE(panel.content()->size(), QSizeF(500, 300));
    }
};

QTEST_MAIN(TestFloatingPanel)
#include "tst_floatingpanel.moc"
