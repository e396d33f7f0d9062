#include "activity/ActivityRecorder.h"

#include "BuildConfig.h"
#include "activity/MeetingWindows.h"
#include "diagnostics/DescribedError.h"
#include "diagnostics/Log.h"
#include "platform/accessibility/Accessibility.h"
#include "base/PlatformService.h"
#include "platform/screen/ShareableContent.h"
#include "platform/workspace/Workspace.h"

#include <QPointer>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <functional>
#include <variant>
#include <vector>

namespace {

constexpr int pollIntervalMilliseconds = 1000;

// A browser whose address is read from one element of its window's accessibility tree.
struct BrowserFamily
{
    QStringList bundleIDs;
    std::function<bool(AccessibilityElement &)> isAddressElement;
    // Counts elements whose children were read, not elements visited.
    int expansionLimit;
    QString notFoundMessage;
};

bool descriptionPasses(AccessibilityElement &element, const std::function<bool(const QString &)> &test)
{
    const std::optional<QString> description = element.elementDescription();
    return description && test(*description);
}

const std::vector<BrowserFamily> &browserFamilies()
{
    static const std::vector<BrowserFamily> families{
        {{QStringLiteral("com.apple.Safari")},
         [](AccessibilityElement &element) {
             return descriptionPasses(element, [](const QString &text) { return text.startsWith(QLatin1String("smart search field")); });
         },
         512, QStringLiteral("activity(forApplication:) failed to locate browser URL for Safari")},
        {{QStringLiteral("org.mozilla.nightly"), QStringLiteral("org.mozilla.firefox")},
         [](AccessibilityElement &element) {
             // A profile's first session labels the field before it knows its search engine.
            static const QRegularExpression addressBar(QStringLiteral("^Search( with .+)? or enter address$"),
                                                        QRegularExpression::UseUnicodePropertiesOption);
             return descriptionPasses(element, [](const QString &text) { return addressBar.match(text).hasMatch(); });
         },
         128, QStringLiteral("activity(forApplication:) failed to locate browser URL for Firefox")},
        {{QStringLiteral("com.microsoft.edgemac"), QStringLiteral("com.google.Chrome")},
         [](AccessibilityElement &element) {
             return descriptionPasses(element, [](const QString &text) { return text == QLatin1String("Address and search bar"); });
         },
         512, QStringLiteral("activity(forApplication:) failed to locate browser URL for Chrome")},
        {{QStringLiteral("company.thebrowser.Browser")},
         [](AccessibilityElement &element) {
             const std::optional<QString> role = element.role();
             return role && *role == QLatin1String("AXStaticText");
         },
         512, QStringLiteral("activity(forApplication:) failed to locate browser URL for Arc")},
    };
    return families;
}

// Depth first with an explicit stack: the window's last child is examined first.
AccessibilityElement::Pointer findAddressElement(const BrowserFamily &family, AccessibilityElement &window)
{
    const std::optional<QList<AccessibilityElement::Pointer>> windowChildren = window.children();
    if (!windowChildren)
        return nullptr;
    std::vector<AccessibilityElement::Pointer> stack(windowChildren->begin(), windowChildren->end());
    int expansions = 0;
    while (!stack.empty()) {
        const AccessibilityElement::Pointer element = std::move(stack.back());
        stack.pop_back();
        if (element) {
            if (family.isAddressElement(*element))
                return element;
            if (const std::optional<QList<AccessibilityElement::Pointer>> children = element->children()) {
                stack.insert(stack.end(), children->begin(), children->end());
                ++expansions;
            }
        }
        if (expansions >= family.expansionLimit)
            return nullptr;
    }
    return nullptr;
}

using WindowsOrError = std::variant<QList<ShareableWindow>, QString>;

// Stores the candidate when it differs from the published value; reports whether it did.
template <typename Signal>
bool publishIfChanged(ActivityRecorder *recorder, std::optional<ShareableWindow> &field,
                      const std::optional<ShareableWindow> &candidate, Signal changed)
{
    if (field == candidate)
        return false;
    const std::optional<ShareableWindow> oldValue = std::exchange(field, candidate);
    emit(recorder->*changed)(oldValue, field);
    return true;
}

} // namespace

ActivityRecorder &ActivityRecorder::shared()
{
    static ActivityRecorder *const recorder = new ActivityRecorder;
    return *recorder;
}

ActivityRecorder::ActivityRecorder(QObject *parent) : QObject(parent) {}

const std::optional<ShareableWindow> &ActivityRecorder::meetingWindow(MeetingType type) const
{
    switch (type) {
    case MeetingType::zoom:
        return m_zoomMeetingWindow;
    case MeetingType::google:
        return m_googleMeetWindow;
    case MeetingType::slack:
        break;
    }
    return m_slackHuddleWindow;
}

void ActivityRecorder::start()
{
    m_isRecording = true;

    // Polls do not wait for each other: a slow one may still run when the next starts.
    m_timer = new QTimer(this);
    m_timer->setInterval(pollIntervalMilliseconds);
    connect(m_timer, &QTimer::timeout, this, &ActivityRecorder::pollIfPermitted);
    m_timer->start();
    QTimer::singleShot(0, this, &ActivityRecorder::pollIfPermitted);

    if (Workspace *workspace = PlatformService<Workspace>::get()) {
        connect(workspace, &Workspace::applicationActivated, this, &ActivityRecorder::didActivateOrDeactivateApplication);
        connect(workspace, &Workspace::applicationDeactivated, this, &ActivityRecorder::didActivateOrDeactivateApplication);
    }
}

void ActivityRecorder::pollIfPermitted()
{
    ShareableContent *content = PlatformService<ShareableContent>::get();
    if (content && content->hasScreenCaptureAccess())
        pollMeetingWindows();
}

QCoro::Task<> ActivityRecorder::pollMeetingWindows()
{
    const QPointer<ActivityRecorder> self(this);
    ShareableContent *content = PlatformService<ShareableContent>::get();
    const WindowsOrError answer = co_await QtConcurrent::run([content]() -> WindowsOrError {
        if (!content)
            return QStringLiteral("no shareable content service is installed");
        try {
            return content->current().windows;
        } catch (const std::exception &error) {
            return describeError(error);
        }
    });
    if (!self)
        co_return;
    if (const QString *error = std::get_if<QString>(&answer)) {
        Log::report(QStringLiteral("pollMeetingWindows()") + QStringLiteral(" failed to get shareable window ") + *error,
                    loggerCategory, false);
        co_return;
    }

    const MeetingWindows found = MeetingWindows::find(std::get<QList<ShareableWindow>>(answer));
    publishIfChanged(this, m_zoomMeetingWindow, found.zoom, &ActivityRecorder::zoomMeetingWindowChanged)
        || publishIfChanged(this, m_googleMeetWindow, found.google, &ActivityRecorder::googleMeetWindowChanged)
        || publishIfChanged(this, m_slackHuddleWindow, found.slack, &ActivityRecorder::slackHuddleWindowChanged);
}

void ActivityRecorder::didActivateOrDeactivateApplication(const WorkspaceNotification &notification)
{
    if (!notification.application) {
        Log::error(QStringLiteral("didActivateOrDeactivateApplication(notification:)")
                       + QStringLiteral(" expected NSWorkspaceDidActivateApplicationNotification to have app: ")
                       + notification.description(),
                   loggerCategory);
        return;
    }
    const RunningApplication &application = *notification.application;
    if (application.applicationIdentifier == QLatin1String(BuildConfig::applicationId))
        return;
    if (notification.name == WorkspaceNotification::Name::didDeactivateApplication)
        return;
    const std::optional<Activity> current = activity(application);
    if (!current)
        return;
    appendActivity(*current);
    if (m_activities.size() >= 2)
        dropAllButLastActivity();
}

void ActivityRecorder::refreshCurrentActivity()
{
    Workspace *workspace = PlatformService<Workspace>::get();
    if (!workspace)
        return;
    if (!m_activities.empty()) {
        const QList<RunningApplication> running = workspace->runningApplications(bundleIDOf(m_activities.back()));
        if (running.isEmpty())
            return;
        const std::optional<Activity> current = activity(running.first());
        if (!current)
            return;
        removeLastActivity();
        appendActivity(*current);
        return;
    }
    const std::optional<RunningApplication> frontmost = workspace->frontmostApplication();
    if (!frontmost)
        return;
    if (const std::optional<Activity> current = activity(*frontmost))
        appendActivity(*current);
}

std::optional<Activity> ActivityRecorder::activity(const RunningApplication &application)
{
    const QString &bundleID = application.applicationIdentifier;
    if (bundleID.isEmpty()) {
        Log::error(QStringLiteral("activity(forApplication:) app is missing bundle ID: ") + describeRunningApplication(application),
                   loggerCategory);
        return std::nullopt;
    }
    Accessibility *accessibility = PlatformService<Accessibility>::get();
    const AccessibilityElement::Pointer applicationElement = accessibility ? accessibility->applicationElement(application) : nullptr;
    if (!applicationElement) {
        Log::error(QStringLiteral("activity(forApplication:) could not make the accessibility application element from app=")
                       + describeRunningApplication(application),
                   loggerCategory);
        return std::nullopt;
    }
    const AccessibilityElement::Pointer window = applicationElement->focusedWindow();
    if (!window) {
        Log::error(QStringLiteral("activity(forApplication:) failed to get focusedWindow app=") + applicationElement->debugDescription(),
                   loggerCategory);
        return std::nullopt;
    }
    const std::optional<QString> title = window->title();
    if (!title) {
        Log::error(QStringLiteral("activity(forApplication:) failed to get title window=") + window->debugDescription(), loggerCategory);
        return std::nullopt;
    }

    if (const std::optional<QString> address = browserAddress(bundleID, *window))
        return WebsiteActivity{bundleID, *title, *address};

    if (const std::optional<QString> document = window->document())
        return DocumentActivity{bundleID, *title, *document};
    return UnknownActivity{bundleID, *title};
}

std::optional<QString> ActivityRecorder::browserAddress(const QString &bundleID, AccessibilityElement &window)
{
    for (const BrowserFamily &family : browserFamilies()) {
        if (!family.bundleIDs.contains(bundleID))
            continue;
        const AccessibilityElement::Pointer addressElement = findAddressElement(family, window);
        if (!addressElement) {
            Log::error(family.notFoundMessage, loggerCategory);
            return std::nullopt;
        }
        const std::optional<QVariant> value = addressElement->value();
        if (value && value->typeId() == QMetaType::QString)
            return value->toString();
        return std::nullopt;
    }
    return std::nullopt;
}

void ActivityRecorder::appendActivity(const Activity &activity)
{
    m_activities.push_back(activity);
    emit activitiesChanged();
}

void ActivityRecorder::removeLastActivity()
{
    m_activities.pop_back();
    emit activitiesChanged();
}

void ActivityRecorder::dropAllButLastActivity()
{
    m_activities.erase(m_activities.begin(), m_activities.end() - 1);
    emit activitiesChanged();
}
