/*
 * Checks the dialog that an UpdateChecker shows, from the outcome of a check to a click on its
 * download button. Each test hands a scripted result to the fake updater, runs a checker on the
 * shared QML engine, waits for finished and then reads or clicks the dialog's items by objectName.
 * The fakes reach the code under test through the PlatformService installations, not through
 * arguments, so they have to be installed before a checker runs.
 */
#include "QuickItemHelpers.h"
#include "ViewHarness.h"

#include "base/PlatformService.h"
#include "platform/desktop/fake/FakeUpdater.h"
#include "platform/workspace/fake/FakeUrlOpener.h"
#include "ui/shell/UpdateChecker.h"

#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// A statically linked QML module is registered through its plugin, so the engine could not find
// the module's types without this import.
Q_IMPORT_QML_PLUGIN(Corvane_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Corvane_ThreadPlugin)

namespace {

UpdateCheckResult available(const QUrl &download)
{
    return {UpdateCheckResult::Outcome::updateAvailable,
            AvailableUpdate{QStringLiteral("0.2.0"), QStringLiteral("Corvane 0.2.0"), QStringLiteral("<b>Faster</b> uploads."), download},
            QString()};
}

QString textIn(QQuickWindow *window, const QString &name)
{
    QQuickItem *item = findItem(window->contentItem(), name);
    // A missing item gives a text such as "<missing updateTitle>", so the failed comparison names
    // the item instead of showing an empty string.
    return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
}

} // namespace

// QTest keeps data columns by metatype, which a plain struct has to declare before addColumn() and
// QFETCH can use it.
Q_DECLARE_METATYPE(UpdateCheckResult)

class UpdateDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void showsEachAnswer_data();
    void showsEachAnswer();
    void downloadOpensOnlyWebAddresses_data();
    void downloadOpensOnlyWebAddresses();

private:
    QQmlEngine m_engine;
    // Declared before the installations that hold their addresses, so the fakes are built first
    // and destroyed last.
    FakeUpdater m_updater;
    FakeUrlOpener m_urlOpener;
    PlatformService<Updater>::Installation m_updaterInstallation{&m_updater};
    PlatformService<UrlOpener>::Installation m_urlOpenerInstallation{&m_urlOpener};
};

// QTest calls this before each data row, while the members live for the whole run: what one row
// leaves in the fakes is still there in the next.
void UpdateDialogTest::init()
{
    m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    m_updater.setCurrentVersion(QStringLiteral("0.1.0"));
}

void UpdateDialogTest::showsEachAnswer_data()
{
    QTest::addColumn<UpdateCheckResult>("result");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("offersDownload");
    QTest::newRow("current") << UpdateCheckResult{UpdateCheckResult::Outcome::upToDate, std::nullopt, QString()}
                             << "Corvane is up to date" << "Version 0.1.0 is the newest version." << false;
    // The expected message joins two sources: 0.2.0 comes from available(), 0.1.0 from the version
    // set in init().
    QTest::newRow("newer") << available(QUrl(QStringLiteral("https://example.org/corvane-0.2.0.tar.gz")))
                           << "A newer version of Corvane is available" << "Version 0.2.0 is available; you have 0.1.0." << true;
    QTest::newRow("failed") << UpdateCheckResult{UpdateCheckResult::Outcome::failed, std::nullopt,
                                                 QStringLiteral("The update feed could not be loaded: Connection refused")}
                            << "Corvane could not check for updates" << "The update feed could not be loaded: Connection refused" << false;
}

void UpdateDialogTest::showsEachAnswer()
{
    QFETCH(UpdateCheckResult, result);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(bool, offersDownload);
    m_updater.setResult(result);
    UpdateChecker checker(&m_engine);
    // The spy is connected before the check starts, so an answer given during the call is counted
    // too.
    QSignalSpy finished(&checker, &UpdateChecker::finished);
    checker.checkForUpdates();
    QVERIFY(waitForCount(finished, 1));

    QQuickWindow *dialog = checker.dialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(textIn(dialog, "updateTitle"), title);
    QCOMPARE(textIn(dialog, "updateMessage"), message);
    QCOMPARE(isShown(findItem(dialog->contentItem(), "downloadButton")), offersDownload);
    if (offersDownload)
        // The notes are shown as they are, never as markup.
        QCOMPARE(textIn(dialog, "releaseNotes"), QStringLiteral("<b>Faster</b> uploads."));
}

void UpdateDialogTest::downloadOpensOnlyWebAddresses_data()
{
    QTest::addColumn<QUrl>("download");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << QUrl(QStringLiteral("https://example.org/corvane.tar.gz")) << true;
    QTest::newRow("http") << QUrl(QStringLiteral("http://127.0.0.1:3000/downloads/corvane.tar.gz")) << true;
    QTest::newRow("file") << QUrl(QStringLiteral("file:///usr/bin/corvane")) << false;
}

void UpdateDialogTest::downloadOpensOnlyWebAddresses()
{
    QFETCH(QUrl, download);
    QFETCH(bool, opened);
    m_updater.setResult(available(download));
    UpdateChecker checker(&m_engine);
    QSignalSpy finished(&checker, &UpdateChecker::finished);
    checker.checkForUpdates();
    QVERIFY(waitForCount(finished, 1));
    // The opener is shared by the rows and keeps its list. If the first row opened one address,
    // the second starts with before = 1, and mid(1) leaves just what its own click opened.
    const qsizetype before = m_urlOpener.openedUrls().size();

    clickItem(findItem(checker.dialog()->contentItem(), "downloadButton"));
    QCOMPARE(m_urlOpener.openedUrls().mid(before), opened ? QList<QUrl>{download} : QList<QUrl>{});
    // The dialog closes when the address was opened and stays when it was refused.
    QCOMPARE(checker.dialog()->isVisible(), !opened);
}

QTEST_MAIN(UpdateDialogTest)
#include "tst_updatedialog.moc"
