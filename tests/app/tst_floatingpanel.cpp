#include "app/FloatingPanel.h"

#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

// Tells when a window has taken a mouse press, once the press has been handled.
class PressWatcher : public QObject
{
    Q_OBJECT

signals:
    void pressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            QMetaObject::invokeMethod(this, &PressWatcher::pressed, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }
};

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

    // The launch's account prompt is open when the chat panel comes up a second later.
    void shownPanelLeavesAnOpenModalDialogInFront()
    {
        QWindow dialog;
        dialog.setModality(Qt::ApplicationModal);
        dialog.resize(300, 100);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        FloatingPanel panel([](bool) {}, false, 400, 80, [](FloatingPanel &) { return new QQuickItem; });
        panel.makeKeyAndOrderFront();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QCoreApplication::processEvents();
        QCOMPARE(QGuiApplication::focusWindow(), &dialog);
    }

    void resizeEdgesAt_data()
    {
        QTest::addColumn<QPointF>("position");
        QTest::addColumn<Qt::Edges>("edges");
        QTest::newRow("inside") << QPointF(200, 40) << Qt::Edges();
        QTest::newRow("just inside the border") << QPointF(6, 6) << Qt::Edges();
        QTest::newRow("left edge") << QPointF(0, 40) << Qt::Edges(Qt::LeftEdge);
        QTest::newRow("right edge") << QPointF(397, 40) << Qt::Edges(Qt::RightEdge);
        QTest::newRow("top edge") << QPointF(200, 2) << Qt::Edges(Qt::TopEdge);
        QTest::newRow("bottom edge") << QPointF(200, 79) << Qt::Edges(Qt::BottomEdge);
        QTest::newRow("top left corner") << QPointF(1, 1) << (Qt::TopEdge | Qt::LeftEdge);
        QTest::newRow("bottom right corner") << QPointF(399, 79) << (Qt::BottomEdge | Qt::RightEdge);
    }

    void resizeEdgesAt()
    {
        QFETCH(QPointF, position);
        QFETCH(Qt::Edges, edges);
        QCOMPARE(FloatingPanel::resizeEdgesAt(position, QSize(400, 80)), edges);
    }

    // On the test desktop's window manager: dragging the chat panel's right edge widens it, up to
    // the largest width its content allows.
    void draggingTheEdgeResizesThePanel()
    {
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("needs an X display with a window manager");
        FloatingPanel panel([](bool) {}, false, 500, 120, [](FloatingPanel &) { return new QQuickItem; });
        panel.setMaximumSize(QSize(560, 10000));
        panel.makeKeyAndOrderFront();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QSignalSpy pressed(&m_pressWatcher, &PressWatcher::pressed);
        panel.installEventFilter(&m_pressWatcher);
        const QPoint edge = panel.position() + QPoint(panel.width() - 2, panel.height() / 2);

        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(edge.x()), QString::number(edge.y()),
                         QStringLiteral("mousedown"), QStringLiteral("1")}));
        if (pressed.isEmpty())
            QVERIFY(pressed.wait());
        QSignalSpy resized(&panel, &QWindow::widthChanged);
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(edge.x() + 40), QString::number(edge.y()),
                         QStringLiteral("mousemove"), QString::number(edge.x() + 100), QString::number(edge.y()),
                         QStringLiteral("mouseup"), QStringLiteral("1")}));
        while (panel.width() < 560 && resized.wait()) {
        }
        QCOMPARE(panel.width(), 560);
        QCOMPARE(panel.content()->width(), 560.0);
    }

private:
    // Runs xdotool, keeping the event loop turning meanwhile.
    static bool xdotool(const QStringList &arguments)
    {
        QProcess process;
        QSignalSpy finished(&process, &QProcess::finished);
        process.start(QStringLiteral("xdotool"), arguments);
        return finished.wait() && process.exitCode() == 0;
    }

    PressWatcher m_pressWatcher;
};

QTEST_MAIN(TestFloatingPanel)
#include "tst_floatingpanel.moc"
