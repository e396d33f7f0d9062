/*
 * Drives ActivitySuggestions against a fake core and fake screen services, checking which prompts
 * an application gets and what running one leaves behind in the core. The screen fakes are
 * installed once for the whole run, while the core, the capturer and the suggestions are built
 * anew for each test. A finished screenshot reaches the core through a connection made in init(),
 * so the assertions read the core's URLs, input text and submissions rather than the capturer.
 */
#include "FakeCore.h"
#include "support/AwaitTask.h"

#include "base/PlatformService.h"
#include "capture/ScreenshotCapturer.h"
#include "platform/screen/fake/FakeContentSharingPicker.h"
#include "platform/screen/fake/FakeScreenshotManager.h"
#include "platform/screen/fake/FakeShareableContent.h"
#include "ui/thread/ActivitySuggestions.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

const QString editor = QStringLiteral("org.example.Editor");

// An entry without a title yields an empty string instead of being dropped, so it shows up as a
// mismatch in the comparison.
QStringList titlesOf(const QVariantList &suggestions)
{
    QStringList titles;
    for (const QVariant &suggestion : suggestions)
        titles.append(suggestion.toMap().value("title").toString());
    return titles;
}

} // namespace

// The suggested prompts and the flow of one over the fake screen: screenshot, prompt, submission.
class ActivitySuggestionsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void offersPromptsByApplication_data();
    void offersPromptsByApplication();
    void attachesAScreenshotAndSubmits();
    void anUnknownApplicationStopsTheFlow();
    void noScreenshotWithinTwoSecondsSubmitsNothing();

private:
    QTemporaryDir m_home;
    FakeShareableContent m_content;
    FakeScreenshotManager m_screenshots;
    FakeContentSharingPicker m_picker;
    // The installations are given pointers to the fakes above. Members are destroyed in reverse
    // order of declaration, so keep them below the fakes they point to.
    std::optional<PlatformService<ShareableContent>::Installation> m_contentInstallation;
    std::optional<PlatformService<ScreenshotManager>::Installation> m_screenshotInstallation;
    std::optional<PlatformService<ContentSharingPicker>::Installation> m_pickerInstallation;
    std::unique_ptr<FakeCore> m_core;
    std::unique_ptr<ScreenshotCapturer> m_capturer;
    std::unique_ptr<ActivitySuggestions> m_suggestions;
};

void ActivitySuggestionsTest::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Whatever resolves its paths through HOME now lands in the temporary directory, which is
    // removed together with m_home.
    qputenv("HOME", m_home.path().toUtf8());
    m_contentInstallation.emplace(&m_content);
    m_screenshotInstallation.emplace(&m_screenshots);
    m_pickerInstallation.emplace(&m_picker);
    ShareableDisplay display;
    display.displayID = 1;
    display.frame = QRectF(0, 0, 640, 480);
    m_content.setDisplays({display});
    // The only application the fake screen knows; an identifier other than this one cannot be
    // found in its content.
    m_content.addApplication({editor, QStringLiteral("Editor"), 42});
    QImage image(64, 48, QImage::Format_ARGB32);
    image.fill(Qt::green);
    m_screenshots.setImage(image);
}

void ActivitySuggestionsTest::init()
{
    m_core = std::make_unique<FakeCore>();
    m_capturer = std::make_unique<ScreenshotCapturer>();
    // What the core does with a finished screenshot: attach it.
    connect(m_capturer.get(), &ScreenshotCapturer::completedRecordingChanged, m_core.get(), [this] {
        // The signal carries no value and the result can be empty, so it is read back and tested
        // first. Appending, rather than replacing, lets a test notice whether older URLs were
        // cleared before the capture.
        if (const auto &info = m_capturer->completedRecording())
            m_core->setScreenshotUrls(m_core->screenshotUrls() << info->recordingURL);
    });
    // Converted to Activity before it is wrapped, because a QVariant remembers the exact type it
    // was given and an UnknownActivity stored directly would be a different one.
    m_core->setCurrentActivity(QVariant::fromValue(Activity(UnknownActivity{editor, QStringLiteral("notes.txt")})));
    m_suggestions = std::make_unique<ActivitySuggestions>();
    m_suggestions->setCore(m_core.get());
    m_suggestions->setScreenshotCapturer(m_capturer.get());
}

void ActivitySuggestionsTest::cleanup()
{
    // Reverse order of init(): the suggestions hold what they were given of the capturer and the
    // core, so they go before either of them.
    m_suggestions.reset();
    m_capturer.reset();
    m_core.reset();
}

void ActivitySuggestionsTest::offersPromptsByApplication_data()
{
    QTest::addColumn<QString>("bundleID");
    QTest::addColumn<QStringList>("titles");
    const QStringList generic{"Ask AI for suggested actions"};
    QTest::newRow("figma") << "com.figma.Desktop"
                           << QStringList{"Design feedback", "Check color contrast", "Improve copy", "Code with React"};
    // Identifiers are matched with their case: a small d in "desktop" is enough to fall back to
    // the generic prompt.
    QTest::newRow("other case is another app") << "com.figma.desktop" << generic;
    QTest::newRow("any other") << "org.example.Editor" << generic;
}

void ActivitySuggestionsTest::offersPromptsByApplication()
{
    QFETCH(QString, bundleID);
    m_core->setCurrentActivity(QVariant::fromValue(Activity(WebsiteActivity{bundleID, QStringLiteral("Mock"), QStringLiteral("https://x")})));
    QVERIFY(m_suggestions->hasActivity());
    QCOMPARE(m_suggestions->windowTitle(), QStringLiteral("Mock"));
    // QTEST fetches the expected value from the "titles" column itself, which is why that column
    // has no QFETCH above.
    QTEST(titlesOf(m_suggestions->suggestions()), "titles");

    // An invalid QVariant stands for having no activity; the prompts must disappear with it and
    // not fall back to the generic one.
    m_core->setCurrentActivity(QVariant());
    QVERIFY(!m_suggestions->hasActivity());
    QVERIFY(m_suggestions->suggestions().isEmpty());
}

void ActivitySuggestionsTest::attachesAScreenshotAndSubmits()
{
    // No such file is written. Only the URL matters, as a marker for a screenshot left over from
    // before.
    const QUrl earlier = QUrl::fromLocalFile(m_home.filePath("earlier.png"));
    m_core->setScreenshotUrls({earlier});
    m_core->setInputValue(QStringLiteral("typed"));
    awaitTask(m_suggestions->runSuggestion(QStringLiteral("Provide useful AI prompt ideas for this application"), editor));

    QCOMPARE(m_core->inputValue(), QStringLiteral("Provide useful AI prompt ideas for this application"));
    // Exactly one submission, made with false; a second one would lengthen the list and fail here
    // too.
    QCOMPARE(m_core->submissions, QList<bool>{false});
    // The handler in init() appends, so a single entry proves the list was emptied first:
    // [earlier] becomes [] and then [new]. Without the clearing there would be two.
    QCOMPARE(m_core->screenshotUrls().size(), 1);
    QVERIFY(m_core->screenshotUrls().first() != earlier);
    QVERIFY(QFile::exists(m_core->screenshotUrls().first().toLocalFile()));
    // std::get throws if the filter holds another alternative, so this line also checks the kind
    // of capture. The last request is taken because the fake is shared by all tests.
    const auto &filter = std::get<ContentFilter::DisplayIncludingApplications>(m_screenshots.requests().last().filter.content());
    QCOMPARE(filter.applications.first().applicationIdentifier, editor);
}

void ActivitySuggestionsTest::anUnknownApplicationStopsTheFlow()
{
    m_core->setScreenshotUrls({QUrl::fromLocalFile(m_home.filePath("earlier.png"))});
    m_core->setInputValue(QStringLiteral("typed"));
    // Nothing here empties the request list between tests, so the count is compared with its value
    // before the run and not with zero.
    const qsizetype captures = m_screenshots.requests().size();
    awaitTask(m_suggestions->runSuggestion(QStringLiteral("prompt"), QStringLiteral("org.example.Missing")));
    // The old screenshots are gone although the flow stopped, while the typed text survives:
    // clearing comes before the application is looked up, and the prompt is written only after
    // that.
    QVERIFY(m_core->screenshotUrls().isEmpty());
    QCOMPARE(m_core->inputValue(), QStringLiteral("typed"));
    QVERIFY(m_core->submissions.isEmpty());
    QCOMPARE(m_screenshots.requests().size(), captures);
}

void ActivitySuggestionsTest::noScreenshotWithinTwoSecondsSubmitsNothing()
{
    m_suggestions->setScreenshotCapturer(nullptr); // nothing ever arrives
    awaitTask(m_suggestions->runSuggestion(QStringLiteral("prompt"), editor));
    // Unlike with an unknown application, the prompt has already replaced the input by the time
    // the wait runs out. It stays there unsent.
    QCOMPARE(m_core->inputValue(), QStringLiteral("prompt"));
    QVERIFY(m_core->submissions.isEmpty());
}

QTEST_MAIN(ActivitySuggestionsTest)
#include "tst_activitysuggestions.moc"
