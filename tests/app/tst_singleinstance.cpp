/*
 * Plays a running program and a later start with two SingleInstance objects of one key in a single
 * process. The first claim() returns true; a later one returns false and hands over its URLs and
 * options, which the running object announces by signal, or it announces a reopening when there
 * was nothing to hand over. The runtime directory is shared by the test functions, so each uses
 * keys of its own.
 */
#include "app/SingleInstance.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    // Must come before any instance is made, so that sockets land in the temporary directory and
    // not in the user's own. If the directory could not be created, the failed check here keeps
    // the test function from running.
    void init()
    {
        QVERIFY(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }

    void laterStartHandsItsUrlsToTheRunningOne()
    {
        SingleInstance running(QStringLiteral("test-handoff"));
        QVERIFY(running.claim({}));
        QSignalSpy received(&running, &SingleInstance::urlsReceived);

        // The escaped space and the second scheme show that the list arrives unchanged and in
        // order.
        const QList<QUrl> urls{QUrl(QStringLiteral("corvane://auth?retrievalToken=a%20b")), QUrl(QStringLiteral("https://example.com/x"))};
        SingleInstance second(QStringLiteral("test-handoff"));
        QVERIFY(!second.claim(urls));
        // Both objects live on this thread, so the running one gets to read the message while
        // wait() runs the event loop.
        QVERIFY(received.wait());
        QCOMPARE(received.at(0).at(0).value<QList<QUrl>>(), urls);
    }

    void laterStartWithoutArgumentsReopens()
    {
        SingleInstance running(QStringLiteral("test-empty"));
        QVERIFY(running.claim({}));
        QSignalSpy received(&running, &SingleInstance::urlsReceived);
        QSignalSpy commands(&running, &SingleInstance::commandsReceived);
        QSignalSpy reopened(&running, &SingleInstance::reopened);
        SingleInstance second(QStringLiteral("test-empty"));
        QVERIFY(!second.claim({}));
        QVERIFY(reopened.wait());
        // A reopening stands alone: no empty list of URLs or commands is announced beside it.
        QCOMPARE(received.count(), 0);
        QCOMPARE(commands.count(), 0);
    }

    void laterStartHandsItsCommandsBesideItsUrls()
    {
        SingleInstance running(QStringLiteral("test-commands"));
        QVERIFY(running.claim({}));
        QSignalSpy received(&running, &SingleInstance::urlsReceived);
        QSignalSpy commands(&running, &SingleInstance::commandsReceived);
        QSignalSpy reopened(&running, &SingleInstance::reopened);
        const QList<QUrl> urls{QUrl(QStringLiteral("corvane://auth?retrievalToken=t"))};
        SingleInstance second(QStringLiteral("test-commands"));
        // Only options travel as commands; a line break cannot smuggle a second one in.
        QVERIFY(!second.claim(urls, {QStringLiteral("--toggle-chat"), QStringLiteral("plain"),
                                     QStringLiteral("--toggle-chat\n--toggle-recording"), QStringLiteral("--toggle-recording")}));
        QVERIFY(commands.wait());
        QCOMPARE(commands.at(0).at(0).toStringList(), (QStringList{QStringLiteral("--toggle-chat"), QStringLiteral("--toggle-recording")}));
        // The URLs get no wait of their own, so they must be announced before the commands or in
        // the same turn of the event loop.
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).value<QList<QUrl>>(), urls);
        QCOMPARE(reopened.count(), 0);
    }

    void socketLeftByAnEndedProcessIsTakenOver()
    {
        const QString key = QStringLiteral("test-stale");
        // This temporary object only tells the path and never claims the key. The plain file left
        // there has nobody listening behind it, and the claim below must succeed in spite of it.
        QFile leftover(SingleInstance(key).socketPath());
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.close();
        SingleInstance instance(key);
        QVERIFY(instance.claim({}));
        {
            SingleInstance ended(QStringLiteral("test-ended"));
            QVERIFY(ended.claim({}));
        }
        // The inner block has destroyed the first holder, so its key must be free again within the
        // same process.
        SingleInstance next(QStringLiteral("test-ended"));
        QVERIFY(next.claim({}));
    }

    void socketIsTheUsersOnly()
    {
        SingleInstance running(QStringLiteral("test-access"));
        QVERIFY(running.claim({}));
        const QFile::Permissions permissions = QFile::permissions(running.socketPath());
        // The mask covers reading and writing by group and others: mode 0600 gives zero and
        // passes, while 0640 leaves ReadGroup set and fails. The path is examined after the claim,
        // when the socket exists.
        QVERIFY(!(permissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)));
    }

private:
    QTemporaryDir m_runtime;
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
