/*
 * Checks how XdgAutostartLoginItem writes and removes its autostart entry, and which status it
 * reads from entries written by hand. Both tests work in a temporary configuration folder that
 * init() sets through the environment before an item is created.
 */
#include "platform/desktop/linux/XdgAutostartLoginItem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Lets the status be a column type for addColumn() and QFETCH.
Q_DECLARE_METATYPE(LoginItem::Status)

class TestXdgAutostartLoginItem : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_configHome.isValid());
        // Keeps the tests away from the user's own autostart folder. The temporary folder lasts
        // for the whole run, so files stay from one test or row to the next.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_configHome.path()));
    }

    void registeringWritesAnEntryThatStartsTheProgram()
    {
        // A path with a space and a dollar sign must come back as it was.
        const QString folder = m_configHome.path() + QStringLiteral("/my $apps");
        QVERIFY(QDir().mkpath(folder));
        const QString program = folder + QStringLiteral("/corvane");
        // A copy of the running test serves as a real program that can be deleted later.
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
        XdgAutostartLoginItem item(QStringLiteral("app.corvane.Test"), program);
        QCOMPARE(item.status(), LoginItem::Status::notRegistered);

        item.registerItem();
        QCOMPARE(item.entryPath(), m_configHome.path() + QStringLiteral("/autostart/app.corvane.Test.desktop"));
        QCOMPARE(item.status(), LoginItem::Status::enabled);

        QFile::remove(program);
        // The entry is still there but its program is gone, which is a different status from
        // having no entry.
        QCOMPARE(item.status(), LoginItem::Status::notFound);

        item.unregisterItem();
        QCOMPARE(item.status(), LoginItem::Status::notRegistered);
        // Unregistering again, with no entry left, must do no harm.
        item.unregisterItem();
    }

    void entryWrittenByTheUser_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<LoginItem::Status>("status");
        QTest::newRow("switched off") << QByteArray("[Desktop Entry]\nExec=/bin/sh\nHidden=true\n") << LoginItem::Status::requiresApproval;
        QTest::newRow("disabled in GNOME") << QByteArray("[Desktop Entry]\nExec=sh\nX-GNOME-Autostart-enabled=false\n")
                                           << LoginItem::Status::requiresApproval;
        QTest::newRow("program on the path") << QByteArray("[Desktop Entry]\nExec=sh -c true\n") << LoginItem::Status::enabled;
        QTest::newRow("program gone") << QByteArray("[Desktop Entry]\nExec=/nonexistent/corvane\n") << LoginItem::Status::notFound;
        // Hidden=true stands below a second group header, so it does not switch off the entry
        // itself.
        QTest::newRow("keys of another group") << QByteArray("[Desktop Entry]\nExec=/bin/sh\n[Desktop Action x]\nHidden=true\n")
                                               << LoginItem::Status::enabled;
    }

    void entryWrittenByTheUser()
    {
        QFETCH(QByteArray, entry);
        QFETCH(LoginItem::Status, status);
        // The status must come from the entry's Exec line, not from this program: "program gone"
        // expects notFound although /bin/sh exists.
        XdgAutostartLoginItem item(QStringLiteral("app.corvane.Test"), QStringLiteral("/bin/sh"));
        QVERIFY(QDir().mkpath(m_configHome.path() + QStringLiteral("/autostart")));
        QFile file(item.entryPath());
        // WriteOnly empties the file first, so nothing of the previous row's entry remains.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(entry);
        file.close();
        QCOMPARE(item.status(), status);
    }

private:
    QTemporaryDir m_configHome;
};

QTEST_GUILESS_MAIN(TestXdgAutostartLoginItem)
#include "tst_xdgautostartloginitem.moc"
