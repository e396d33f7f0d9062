/*
 * Offers prompts that fit the core's current activity and carries out the chosen one. The activity
 * getters read the core's currentActivity afresh, so activityChanged() serves them all.
 * submitSuggestion() notes the application and starts runSuggestion(), which empties the core's
 * screenshotUrls, captures the application, puts the prompt in the input and polls for a
 * screenshot before it asks for submission.
 */
#include "ui/thread/ActivitySuggestions.h"

#include "app/CoreMetaTypes.h"
#include "base/PlatformService.h"
#include "capture/ScreenshotCapturer.h"
#include "concurrency/DetachedTask.h"
#include "diagnostics/DescribedError.h"
#include "diagnostics/Log.h"
#include "platform/screen/ShareableContent.h"
#include "ui/thread/CoreBinding.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>

namespace {

// Only the title is translated; the prompt stays in English whatever the interface language is, as
// it becomes the core's input text.
QVariantMap suggestion(const char *symbol, const char *title, const char *prompt)
{
    return {{QStringLiteral("symbol"), QString::fromLatin1(symbol)},
            {QStringLiteral("title"), QCoreApplication::translate("ActivitySuggestionsView", title)},
            {QStringLiteral("prompt"), QString::fromLatin1(prompt)}};
}

std::optional<Activity> activityOf(const QObject *core)
{
    // A missing core, a core without the property, a null value and a value of another type all
    // give the same empty result, so callers have a single case to test.
    const QVariant value = core ? core->property("currentActivity") : QVariant();
    if (!value.isValid() || value.isNull() || !value.canConvert<Activity>())
        return std::nullopt;
    return value.value<Activity>();
}

using ContentOrError = std::variant<ShareableContentSnapshot, QString>;

} // namespace

ActivitySuggestions::ActivitySuggestions(QObject *parent) : QObject(parent) {}

void ActivitySuggestions::setCore(QObject *core)
{
    if (core == m_core)
        return;
    if (m_core)
        disconnect(m_core, nullptr, this, nullptr);
    m_core = core;
    if (m_core)
        CoreBinding::connectNotify(m_core, "currentActivity", this, SIGNAL(activityChanged()));
    emit coreChanged();
    emit activityChanged();
}

void ActivitySuggestions::setScreenshotCapturer(QObject *capturer)
{
    if (capturer == m_screenshotCapturer)
        return;
    m_screenshotCapturer = capturer;
    emit screenshotCapturerChanged();
}

bool ActivitySuggestions::hasActivity() const
{
    return activityOf(m_core).has_value();
}

QString ActivitySuggestions::windowTitle() const
{
    const std::optional<Activity> activity = activityOf(m_core);
    // Activity is a variant, and this generic visitor compiles only while each alternative has a
    // title.
    return activity ? std::visit([](const auto &value) { return value.title; }, *activity) : QString();
}

QString ActivitySuggestions::bundleID() const
{
    const std::optional<Activity> activity = activityOf(m_core);
    return activity ? bundleIDOf(*activity) : QString();
}

QVariantList ActivitySuggestions::suggestions() const
{
    const std::optional<Activity> activity = activityOf(m_core);
    return activity ? suggestionsFor(bundleIDOf(*activity)) : QVariantList();
}

QVariantList ActivitySuggestions::suggestionsFor(const QString &bundleID)
{
    if (bundleID == figmaBundleID) {
        return {
            suggestion("checkmark.bubble", QT_TRANSLATE_NOOP("ActivitySuggestionsView", "Design feedback"),
                       "Provide design feedback on this Figma mock"),
            suggestion("paintpalette", QT_TRANSLATE_NOOP("ActivitySuggestionsView", "Check color contrast"),
                       "Check the color contrast on this Figma mock. Is text easy to read?"),
            suggestion("character.cursor.ibeam", QT_TRANSLATE_NOOP("ActivitySuggestionsView", "Improve copy"),
                       "Provide copywriting suggestions for this Figma mock"),
            suggestion("ellipsis.curlybraces", QT_TRANSLATE_NOOP("ActivitySuggestionsView", "Code with React"),
                       "Suggest a React implementation for this Figma mock"),
        };
    }
    return {suggestion("questionmark.app.dashed", QT_TRANSLATE_NOOP("ActivitySuggestionsView", "Ask AI for suggested actions"),
                       "Provide useful AI prompt ideas for this application")};
}

void ActivitySuggestions::submitSuggestion(const QString &prompt)
{
    const std::optional<Activity> activity = activityOf(m_core);
    if (!activity)
        return;
    // Taken now, so the flow keeps to this application even if the current activity changes while
    // it runs.
    const QString bundleID = bundleIDOf(*activity);
    startDetachedTaskOnMainThread([self = QPointer<ActivitySuggestions>(this), prompt, bundleID]() -> QCoro::Task<void> {
        if (self)
            co_await self->runSuggestion(prompt, bundleID);
    }, loggerCategory);
}

// Holds the core and the capturer weakly: the flow ends quietly when either goes away.
QCoro::Task<void> ActivitySuggestions::runSuggestion(QString prompt, QString bundleID)
{
    // The object's own members are read only here, before the first co_await; afterwards the flow
    // uses these local pointers, as the object may be gone by then. The parameters are taken by
    // value for a like reason: they live in the coroutine's frame, not with the caller.
    QPointer<QObject> core = m_core;
    QPointer<ScreenshotCapturer> capturer = qobject_cast<ScreenshotCapturer *>(m_screenshotCapturer);
    if (!core)
        co_return;
    // Emptied before the capture, so that a list found filled later means a screenshot attached
    // after this point.
    core->setProperty("screenshotUrls", QVariant::fromValue(QList<QUrl>()));

    ShareableContent *service = PlatformService<ShareableContent>::get();
    // Runs on a pool thread, so a slow listing does not hold up the interface. A standard
    // exception becomes text inside the lambda, and failure comes back as the variant's second
    // alternative.
    const ContentOrError answer = co_await QtConcurrent::run([service]() -> ContentOrError {
        if (!service)
            return QStringLiteral("no shareable content service is installed");
        try {
            return service->current({false, true});
        } catch (const std::exception &error) {
            return describeError(error);
        }
    });
    // This exit and the next two leave inputValue as it was, with screenshotUrls already emptied.
    if (const QString *error = std::get_if<QString>(&answer)) {
        Log::report(QStringLiteral("Suggestion submit failed with error ") + *error, loggerCategory, false);
        co_return;
    }
    const ShareableContentSnapshot &content = std::get<ShareableContentSnapshot>(answer);
    const auto app = std::find_if(content.applications.begin(), content.applications.end(),
                                  [&](const RunningApplication &candidate) { return candidate.applicationIdentifier == bundleID; });
    if (app == content.applications.end()) {
        Log::report(QStringLiteral("submitSuggestion(prompt:activity:) failed to find a matching app for activity"),
                    loggerCategory, false);
        co_return;
    }
    if (content.displays.isEmpty()) {
        Log::report(QStringLiteral("submitSuggestion(prompt:activity:)")
                        + QStringLiteral(" failed to find the first display from sharable content"),
                    loggerCategory, false);
        co_return;
    }
    // Without a capturer the capture is passed over, and the flow still sets the prompt and waits.
    if (capturer)
        co_await capturer->startCapture(ScreenRecordingTarget::application(content.displays.first(), *app));
    if (!core)
        co_return;
    core->setProperty("inputValue", prompt);

    // The core attaches the finished screenshot; look for it until two seconds have passed.
    QElapsedTimer waited;
    waited.start();
    // With steps of 10 ms the list is read about 200 times at most. Awaiting the timer returns to
    // the event loop, so the core can attach the screenshot meanwhile; a blocking sleep here would
    // hold up the main thread.
    while (core && core->property("screenshotUrls").value<QList<QUrl>>().isEmpty() && waited.elapsed() < 2000) {
        QTimer step;
        step.start(std::chrono::milliseconds(10));
        co_await step;
    }
    if (!core)
        co_return;
    // The loop ends in the same way on arrival and on timeout, so the list is read once more to
    // tell them apart. After a timeout the prompt stays in the input, not submitted.
    if (core->property("screenshotUrls").value<QList<QUrl>>().isEmpty()) {
        Log::report(QStringLiteral("Maximum waiting time reached and screenshotUrls is still empty"), loggerCategory, false);
        co_return;
    }
    QMetaObject::invokeMethod(core, "requestSubmit", Q_ARG(bool, false));
}
