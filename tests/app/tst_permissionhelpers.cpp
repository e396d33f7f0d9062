/*
 * Sets the four grants through fakes of the platform services and compares what PermissionHelpers
 * answers with them. The fakes and their installations are members of the test object, so they
 * serve every function here, and a value set by one data row or function stays until another
 * overwrites it. Functions therefore set the grants they depend on before they ask. The last
 * function takes one service away instead of changing its state.
 */
#include "app/PermissionHelpers.h"
#include "base/PlatformService.h"
#include "platform/accessibility/fake/FakeAccessibility.h"
#include "platform/audio/fake/FakeCaptureDeviceAuthorization.h"
#include "platform/screen/fake/FakeShareableContent.h"
#include "platform/speech/fake/FakeSpeechRecognizerBackend.h"

#include <QTest>

using Microphone = CaptureDeviceAuthorization::Status;
using Speech = SpeechRecognizerBackend::AuthorizationStatus;

class TestPermissionHelpers : public QObject
{
    Q_OBJECT

private slots:
    // The first row is the only one that expects true, and each row after it changes a single
    // value of that row. A failing row therefore names the one grant that was overlooked. Values
    // must be streamed in the order in which the columns are added.
    void allFourAreNeeded_data()
    {
        QTest::addColumn<bool>("screen");
        QTest::addColumn<bool>("accessibility");
        QTest::addColumn<Microphone>("microphone");
        QTest::addColumn<Speech>("speech");
        QTest::addColumn<bool>("all");
        QTest::newRow("all granted") << true << true << Microphone::authorized << Speech::authorized << true;
        QTest::newRow("microphone never asked") << true << true << Microphone::notDetermined << Speech::authorized << false;
        QTest::newRow("microphone restricted") << true << true << Microphone::restricted << Speech::authorized << false;
        QTest::newRow("microphone denied") << true << true << Microphone::denied << Speech::authorized << false;
        QTest::newRow("speech restricted") << true << true << Microphone::authorized << Speech::restricted << false;
        QTest::newRow("speech never asked") << true << true << Microphone::authorized << Speech::notDetermined << false;
        QTest::newRow("no screen capture") << false << true << Microphone::authorized << Speech::authorized << false;
        QTest::newRow("not trusted") << true << false << Microphone::authorized << Speech::authorized << false;
    }

    void allFourAreNeeded()
    {
        QFETCH(bool, screen);
        QFETCH(bool, accessibility);
        QFETCH(Microphone, microphone);
        QFETCH(Speech, speech);
        QFETCH(bool, all);
        m_content.setScreenCaptureAccess(screen);
        m_accessibility.setProcessTrusted(accessibility);
        m_microphone.setStatus(microphone);
        m_speech.setAuthorizationStatus(speech);

        QCOMPARE(PermissionHelpers::hasAllPermissions(), all);
        // The single checks must follow their own grant and not the total: in the row "no screen
        // capture" the total is false while microphone and speech still answer true.
        QCOMPARE(PermissionHelpers::hasMicrophoneAccess(), microphone == Microphone::authorized);
        QCOMPARE(PermissionHelpers::hasSpeechRecognitionAccess(), speech == Speech::authorized);
        // Checking never asks.
        QCOMPARE(m_microphone.requestCount(), 0);
        // The fakes outlive a row and nothing here resets their counts, so this covers the rows
        // before it too.
        QCOMPARE(m_speech.authorizationRequestCount(), 0);
    }

    // Guards against remembering an answer: the first check sees an undecided microphone, and the
    // second must read the status anew. The other three grants are set first, so the microphone
    // alone decides both results.
    void grantWhileRunningIsSeenAtTheNextCheck()
    {
        m_content.setScreenCaptureAccess(true);
        m_accessibility.setProcessTrusted(true);
        m_speech.setAuthorizationStatus(Speech::authorized);
        m_microphone.setStatus(Microphone::notDetermined);
        QVERIFY(!PermissionHelpers::hasAllPermissions());
        m_microphone.setStatus(Microphone::authorized);
        QVERIFY(PermissionHelpers::hasAllPermissions());
    }

    void missingServiceGrantsNothing()
    {
        // The installation needs a name, since a temporary would end before the check below. The
        // function above leaves the fake trusted when the whole class runs, so a true here would
        // mean that the fake was still being asked.
        const PlatformService<Accessibility>::Installation none(nullptr);
        QVERIFY(!PermissionHelpers::hasAccessibilityAccess());
    }

private:
    // The fakes stay above the installations: those take their addresses, and members are
    // destroyed in reverse order, so no installation outlives the fake it points to.
    FakeShareableContent m_content;
    FakeAccessibility m_accessibility;
    FakeCaptureDeviceAuthorization m_microphone;
    FakeSpeechRecognizerBackend m_speech;
    PlatformService<ShareableContent>::Installation m_contentInstalled{&m_content};
    PlatformService<Accessibility>::Installation m_accessibilityInstalled{&m_accessibility};
    PlatformService<CaptureDeviceAuthorization>::Installation m_microphoneInstalled{&m_microphone};
    PlatformService<SpeechRecognizerBackend>::Installation m_speechInstalled{&m_speech};
};

QTEST_GUILESS_MAIN(TestPermissionHelpers)
#include "tst_permissionhelpers.moc"
