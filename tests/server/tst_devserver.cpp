/*
 * Runs the development server as a child process and drives the application's server calls against
 * it from end to end. The start-up step reads the address from the process's output, and the test
 * then installs fakes for settings, keychain and URL opener beside a real network session and
 * uploader. Linking has to come first, because the thread, the action and the recording need the
 * authentication it obtains. Callbacks from the upload run in the event loop and report through
 * local variables.
 */
#include "AwaitTask.h"
#include "base/PlatformService.h"
#include "platform/storage/fake/FakeKeychain.h"
#include "platform/workspace/fake/FakeUrlOpener.h"
#include "platform/storage/fake/FakeUserDefaults.h"
#include "platform/network/linux/ChunkedDirectUploader.h"
#include "platform/network/linux/QtNetworkSession.h"
#include "server/Authentication.h"
#include "server/ServerAPI.h"
#include "settings/ServiceSettings.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// corvane-devserver as the application meets it: its own process, linked through its "/link" page,
// a thread, an action and a recording kept in its storage folder.
class DevServerTest : public QObject
{
    Q_OBJECT

private:
    // Declared before the process, so it is destroyed after it and the folder outlives the server
    // that writes into it.
    QTemporaryDir m_storage;
    QProcess m_server;
    QString m_baseAddress;

private slots:
    void initTestCase()
    {
        // With port 0 the system picks a free port, so the address is known only from what the
        // server prints.
        m_server.start(QStringLiteral(DEVSERVER_PATH), {QStringLiteral("--port"), QStringLiteral("0"),
                                                        QStringLiteral("--storage"), m_storage.path()});
        QVERIFY(m_server.waitForReadyRead(60000));
        m_baseAddress = QString::fromUtf8(m_server.readLine().trimmed()).section(u' ', -1);
        QVERIFY(m_baseAddress.startsWith(u"http://127.0.0.1:"));
    }
    void cleanupTestCase()
    {
        m_server.terminate();
        m_server.waitForFinished();
    }

    void linksChatsAndKeepsARecording()
    {
        FakeUserDefaults defaults;
        defaults.setString(ServiceSettings::serverHostKey, m_baseAddress);
        FakeKeychain keychain;
        FakeUrlOpener urlOpener;
        QtNetworkSession session;
        ChunkedDirectUploader uploader(session.manager());
        // The installations come after the objects they point to, so they are destroyed first and
        // no service stays installed beyond its object.
        const PlatformService<UserDefaults>::Installation defaultsInstallation(&defaults);
        const PlatformService<Keychain>::Installation keychainInstallation(&keychain);
        const PlatformService<UrlOpener>::Installation urlOpenerInstallation(&urlOpener);
        const PlatformService<NetworkSession>::Installation sessionInstallation(&session);
        const PlatformService<DirectUploader>::Installation uploaderInstallation(&uploader);

        // The link page offers the callback that the browser would open.
        QNetworkReply *page = session.manager().get(QNetworkRequest(QUrl(m_baseAddress + QStringLiteral("/link"))));
        QSignalSpy pageFinished(page, &QNetworkReply::finished);
        QVERIFY(pageFinished.wait(30'000));
        const QString html = QString::fromUtf8(page->readAll());
        page->deleteLater();
        // Takes the text between the first two double quotes of the page, so the callback has to
        // be the first quoted value in it.
        const QString callback = html.section(u'"', 1, 1);
        QVERIFY(callback.startsWith(u"corvane://auth?retrievalToken="));
        QVERIFY(awaitTask(Authentication::postAuth(QUrl(callback))).isSuccess());

        const Message message{QUuid::createUuid(), MessageRole::User,
                              QList<MessageContentPart>{{MessageContentPart::Text{QStringLiteral("print(1)")}}},
                              std::nullopt, std::nullopt};
        QString reply;
        awaitTask(ServerAPI::postThread({message}, std::nullopt, [&](const QString &character) { reply += character; }));
        QVERIFY(reply.contains(u"```text\nprint(1)\n```"));

        const ResponseWithToolCalls tools = awaitTask(ServerAPI::postThreadWithTools({message}, std::nullopt));
        const JSONValue::Object result = awaitTask(ServerAPI::executeAction(tools.actionIntents->first()));
        QCOMPARE(result.at(QStringLiteral("text")).string(), QStringLiteral("print(1)"));

        const QString recording = m_storage.filePath(QStringLiteral("20261221_101010.mp4"));
        QFile file(recording);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 9 MiB is split by the 8 MiB chunk size into one full chunk and a rest of 1 MiB.
        const QByteArray bytes(9 * 1024 * 1024, 'm'); // two chunks
        file.write(bytes);
        file.close();
        // Waited for in the event loop, so that the upload runs at full speed.
        qint64 uploaded = 0;
        QString failure;
        QEventLoop loop;
        const Outcome outcome = awaitTask(ServerAPI::uploadRecording(
            QUrl::fromLocalFile(recording), QStringLiteral("video/mp4"), [] {},
            [&](const RecordingState &state) {
                if (const auto *uploading = state.as<RecordingState::Uploading>(); uploading && uploading->progress)
                    uploaded = uploading->progress->completedUnitCount;
                if (uploaded == bytes.size())
                    loop.quit();
            },
            [&](const QString &text) {
                failure = text;
                loop.quit();
            }));
        QVERIFY(outcome.isSuccess());
        QCOMPARE(urlOpener.openedUrls().size(), 1);
        // The upload may end while awaitTask is still running, and a quit() before exec() is not
        // remembered. Entering the loop then would wait for a signal that has already passed.
        if (uploaded < bytes.size() && failure.isEmpty())
            loop.exec();
        QCOMPARE(failure, QString());
        QCOMPARE(uploaded, bytes.size());
        // Compares the size of the server's own copy, since full progress only tells what the
        // client counted.
        QCOMPARE(QFileInfo(m_storage.filePath(QStringLiteral("recordings/capture-1.mp4"))).size(), bytes.size());
    }
};

QTEST_GUILESS_MAIN(DevServerTest)
#include "tst_devserver.moc"
