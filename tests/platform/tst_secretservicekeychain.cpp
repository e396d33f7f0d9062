/*
 * Runs SecretServiceKeychain against the session's Secret Service, first by itself and then as the
 * store behind an account link. The tests share one keychain object and one item key, which
 * cleanup() removes between them. CORVANE_EXPECT_NO_SECRET_SERVICE splits the runs: where it is
 * empty, the test for a missing service skips itself, and where it is set, cleanup() leaves the
 * keychain alone.
 */
#include "AwaitTask.h"
#include "diagnostics/DescribedError.h"
#include "DevelopmentRoutes.h"
#include "LoopbackBackend.h"
#include "base/PlatformService.h"
#include "platform/storage/fake/FakeUserDefaults.h"
#include "platform/network/linux/QtNetworkSession.h"
#include "platform/storage/linux/SecretServiceKeychain.h"
#include "server/Authentication.h"
#include "settings/ServiceSettings.h"

#include <QtTest>

// The real Secret Service of the test session (an unlocked gnome-keyring).
class SecretServiceKeychainTest : public QObject
{
    Q_OBJECT

private:
    // Qt Test calls the slots on one object, so an item that one test left behind would be seen by
    // the next.
    SecretServiceKeychain m_keychain;
    const QString m_key = QStringLiteral("CorvaneTestItem");

private slots:
    void cleanup()
    {
        // With the variable set there is no service that could remove anything.
        if (qEnvironmentVariableIsEmpty("CORVANE_EXPECT_NO_SECRET_SERVICE"))
            awaitTask(m_keychain.remove(m_key));
    }

    void writesReadsAndRemovesAnItem()
    {
        // An item that was never written reads as nullopt, not as an empty text.
        QCOMPARE(awaitTask(m_keychain.readString(m_key)), std::nullopt);
        awaitTask(m_keychain.writeString(m_key, QStringLiteral("first")));
        // The second write must replace the first, and its non-ASCII characters must come back
        // unchanged.
        awaitTask(m_keychain.writeString(m_key, QStringLiteral("sécond ✓")));
        QCOMPARE(awaitTask(m_keychain.readString(m_key)), std::optional<QString>(QStringLiteral("sécond ✓")));
        awaitTask(m_keychain.remove(m_key));
        QCOMPARE(awaitTask(m_keychain.readString(m_key)), std::nullopt);
        awaitTask(m_keychain.remove(m_key)); // removing a missing item is no error
    }

    // Run with no session bus (see CMakeLists.txt): reads and writes fail and nothing is stored.
    void withoutSecretServiceNothingIsStored()
    {
        if (qEnvironmentVariableIsEmpty("CORVANE_EXPECT_NO_SECRET_SERVICE"))
            QSKIP("needs a process without a Secret Service");
        // A keychain that cannot be asked is an error, never an absent item.
        const auto failure = [](auto &&call) {
            try {
                call();
            } catch (const std::exception &error) {
                // The text shows that the call threw. A call that returns gives an empty text,
                // which fails the prefix checks below.
                return describeError(error);
            }
            return QString();
        };
        // The comparison stops at the colon because the cause that follows depends on the system.
        QVERIFY(failure([&] { awaitTask(m_keychain.readString(m_key)); }).startsWith(u"Could not read CorvaneTestItem from the keychain: "));
        QVERIFY(failure([&] { awaitTask(m_keychain.writeString(m_key, QStringLiteral("secret"))); })
                    .startsWith(u"Could not store CorvaneTestItem in the keychain: "));
        // A fallback that wrote the secret to a file directly in the home folder, hidden or not,
        // would show up by its name.
        const QStringList files = QDir(QDir::homePath()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &file : files)
            QVERIFY2(!file.contains(u"keychain", Qt::CaseInsensitive), qPrintable(file));
    }

    void accountLinkStoresTheTokenInTheKeychain()
    {
        LoopbackBackend backend;
        QVERIFY(backend.listen());
        const DevelopmentRoutes routes(backend, {});
        FakeUserDefaults defaults;
        // The link exchange takes its address from this setting, so the backend has to be
        // listening before its address is stored.
        defaults.setString(ServiceSettings::serverHostKey, backend.baseAddress());
        QtNetworkSession session;
        // The installations come after the objects they point to. Locals go in reverse order, so
        // each installation ends while its object still exists.
        const PlatformService<UserDefaults>::Installation defaultsInstallation(&defaults);
        const PlatformService<Keychain>::Installation keychainInstallation(&m_keychain);
        const PlatformService<NetworkSession>::Installation sessionInstallation(&session);

        const Outcome outcome = awaitTask(Authentication::postAuth(QUrl(QStringLiteral("corvane://auth?retrievalToken=kc1"))));
        QVERIFY2(outcome.isSuccess(), qPrintable(outcome.failureText()));
        // The development routes derive the token from the retrieval token: kc1 gives dev-kc1.
        QCOMPARE(awaitTask(Authentication::accessToken()), QStringLiteral("dev-kc1"));
        awaitTask(Authentication::deleteAccessToken());
        // Reading through m_keychain shows that Authentication worked on this store. cleanup()
        // only knows m_key, so the token has to be deleted here.
        QCOMPARE(awaitTask(m_keychain.readString(Authentication::accessTokenKey)), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(SecretServiceKeychainTest)
#include "tst_secretservicekeychain.moc"
