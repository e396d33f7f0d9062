#include "ViewTestSupport.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QTest>

Q_IMPORT_QML_PLUGIN(Corvane_ThreadPlugin)

class ThreadViewTest : public QObject
{
    Q_OBJECT

private slots:
    void loadsWithItsRequiredProperties();
};

void ThreadViewTest::loadsWithItsRequiredProperties()
{
    ViewHarness harness;
    QObject core;
    QObject capturer;
    QQuickItem *view = harness.create(QStringLiteral("ThreadView"),
                                      {{QStringLiteral("core"), QVariant::fromValue(&core)},
                                       {QStringLiteral("screenshotCapturer"), QVariant::fromValue(&capturer)}});
    QVERIFY2(view, qPrintable(harness.errors()));
    QCOMPARE(view->objectName(), QStringLiteral("threadView"));
    QVERIFY(view->implicitWidth() >= 440);
}

QTEST_MAIN(ThreadViewTest)
#include "tst_threadview.moc"
