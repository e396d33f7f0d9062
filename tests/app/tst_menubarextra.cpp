#include "app/MenuBarExtra.h"
#include "platform/desktop/fake/FakeStatusItem.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace {

// An owner's flag, as the application structure keeps isMenuPresented.
class Owner : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isMenuPresented MEMBER m_isMenuPresented NOTIFY isMenuPresentedChanged)

public:
    bool isMenuPresented() const { return m_isMenuPresented; }

signals:
    void isMenuPresentedChanged();

private:
    bool m_isMenuPresented = false;
};

const MenuBarExtra::Content content{QStringLiteral("QtQuick"), QStringLiteral("Rectangle"),
                                    {{QStringLiteral("implicitWidth"), 200}, {QStringLiteral("implicitHeight"), 100}}};

} // namespace

class TestMenuBarExtra : public QObject
{
    Q_OBJECT

private slots:
    void clickOpensAndClosesTheWindowAtTheIcon_data()
    {
        QTest::addColumn<std::optional<QRect>>("icon");
        QTest::addColumn<QPoint>("position");
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QTest::newRow("tray tells nothing: top right") << std::optional<QRect>() << QPoint(screen.right() + 1 - 200, screen.top());
        QTest::newRow("icon at the top: below it") << std::optional<QRect>(QRect(300, 0, 24, 24)) << QPoint(QRect(300, 0, 24, 24).center().x() - 100, 24);
        QTest::newRow("icon at the bottom right: above it, inside the screen")
            << std::optional<QRect>(QRect(screen.right() - 24, screen.bottom() - 24, 24, 24))
            << QPoint(screen.right() + 1 - 200, screen.bottom() - 24 - 100);
    }

    void clickOpensAndClosesTheWindowAtTheIcon()
    {
        QFETCH(std::optional<QRect>, icon);
        QFETCH(QPoint, position);
        FakeStatusItem statusItem;
        statusItem.setGeometry(icon);
        QQmlEngine engine;
        MenuBarExtra extra(statusItem, engine, content);
        extra.install(QStringLiteral("Corvane"), QIcon());
        QVERIFY(statusItem.isVisible());
        QCOMPARE(statusItem.title(), QStringLiteral("Corvane"));
        QVERIFY(!extra.window());

        statusItem.click();
        QVERIFY(extra.isPresented());
        QVERIFY(extra.window()->isVisible());
        QCOMPARE(extra.window()->size(), QSize(200, 100));
        QCOMPARE(extra.window()->position(), position);
        QVERIFY(extra.window()->flags().testFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint));

        statusItem.click();
        QVERIFY(!extra.isPresented());
        QVERIFY(!extra.window()->isVisible());
    }

    void openStateIsBoundBothWays()
    {
        FakeStatusItem statusItem;
        QQmlEngine engine;
        MenuBarExtra extra(statusItem, engine, content);
        Owner owner;
        extra.bindPresented(owner, "isMenuPresented");

        owner.setProperty("isMenuPresented", true);
        QVERIFY(extra.window() && extra.window()->isVisible());
        // Closed by the user (or the window manager): the owner's flag follows.
        extra.window()->close();
        QVERIFY(!owner.isMenuPresented());
        statusItem.click();
        QVERIFY(owner.isMenuPresented());
        owner.setProperty("isMenuPresented", false);
        QVERIFY(!extra.window()->isVisible());
    }

    void losingTheFocusClosesTheWindow()
    {
        FakeStatusItem statusItem;
        QQmlEngine engine;
        MenuBarExtra extra(statusItem, engine, content);
        statusItem.click();
        QVERIFY(QTest::qWaitForWindowActive(extra.window()));

        QWindow other;
        other.show();
        other.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!extra.isPresented());
        QVERIFY(!extra.window()->isVisible());
        // The click on the icon that took the focus does not open it again at once.
        statusItem.click();
        QVERIFY(!extra.isPresented());
    }
};

QTEST_MAIN(TestMenuBarExtra)
#include "tst_menubarextra.moc"
