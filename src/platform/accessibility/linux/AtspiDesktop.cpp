#include "platform/accessibility/linux/AtspiDesktop.h"

#include "platform/screen/linux/ApplicationIdentifiers.h"

#include <atspi/atspi.h>
#include <dbus/dbus.h>

#include <QCoreApplication>
#include <QFileInfo>

#include <memory>
#include <vector>

namespace {

constexpr int messagingTimeoutMilliseconds = 1000;

// What changes an application's frames or the list of applications. Name and state changes of
// any object come too, and are kept only for the frames.
const char *const frameEvents[] = {
    "object:children-changed", "window:create", "window:destroy", "window:activate", "window:deactivate",
    "object:property-change:accessible-name", "object:state-changed:showing", "object:state-changed:active",
};

struct GObjectUnref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
using AccessiblePointer = std::unique_ptr<AtspiAccessible, GObjectUnref>;
using StateSetPointer = std::unique_ptr<AtspiStateSet, GObjectUnref>;

std::shared_ptr<AtspiAccessible> share(AtspiAccessible *accessible)
{
    return std::shared_ptr<AtspiAccessible>(accessible, GObjectUnref());
}

QString busNameOf(AtspiAccessible *accessible)
{
    const AtspiObject &object = accessible->parent;
    return object.app ? QString::fromUtf8(object.app->bus_name) : QString();
}

QString takeText(gchar *text)
{
    const QString value = QString::fromUtf8(text);
    g_free(text);
    return value;
}

void clear(GError *&error)
{
    if (error)
        g_error_free(std::exchange(error, nullptr));
}

// The executable's name, for applications whose accessible name says nothing the table knows.
QString executableOf(int64_t pid)
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget()).fileName();
}

RunningApplication applicationOf(const QString &name, int64_t pid)
{
    RunningApplication application;
    application.processID = pid;
    application.applicationName = name;
    const QString executable = executableOf(pid);
    for (const QString &candidate : {name, executable}) {
        if (ApplicationIdentifiers::isKnown(candidate)) {
            application.applicationIdentifier = ApplicationIdentifiers::translate(candidate);
            return application;
        }
    }
    application.applicationIdentifier = ApplicationIdentifiers::translate(name.isEmpty() ? executable : name);
    return application;
}

} // namespace

AtspiDesktop::AtspiDesktop()
{
    const int status = atspi_init();
    // 1: already initialized by someone else in this process.
    m_initialized = status == 0 || status == 1;
    if (!m_initialized)
        return;
    atspi_set_timeout(messagingTimeoutMilliseconds, messagingTimeoutMilliseconds);
    m_listener = atspi_event_listener_new(&AtspiDesktop::handleEvent, this, nullptr);
    for (const char *event : frameEvents) {
        GError *error = nullptr;
        atspi_event_listener_register(m_listener, event, &error);
        clear(error);
    }
}

AtspiDesktop::~AtspiDesktop()
{
    if (!m_listener)
        return;
    for (const char *event : frameEvents) {
        GError *error = nullptr;
        atspi_event_listener_deregister(m_listener, event, &error);
        clear(error);
    }
    g_object_unref(m_listener);
}

QList<AtspiDesktop::Frame> AtspiDesktop::frames()
{
    QList<Frame> frames;
    if (!m_initialized)
        return frames;
    if (!m_sinceFullReading.isValid() || m_sinceFullReading.hasExpired(fullReadingIntervalMilliseconds)) {
        m_sinceFullReading.start();
        m_applicationsCurrent = false;
        for (Application &application : m_applications)
            application.isCurrent = false;
    }
    if (!m_applicationsCurrent)
        readApplications();
    readTitles();
    for (Application &application : m_applications) {
        if (application.isThisProcess)
            continue;
        if (!application.isCurrent)
            readFrames(application);
        frames.append(application.frames);
    }
    return frames;
}

// Applications already known keep what was read of them; their order is the registry's. Events
// dispatched while a request waits mark the list as it is: it changes only once all is read.
void AtspiDesktop::readApplications()
{
    AccessiblePointer desktop(atspi_get_desktop(0));
    if (!desktop)
        return;
    GError *error = nullptr;
    const gint count = atspi_accessible_get_child_count(desktop.get(), &error);
    if (error) {
        clear(error);
        return;
    }
    m_applicationsCurrent = true;
    QList<QString> order;
    QHash<QString, Application> added;
    for (gint index = 0; index < count; ++index) {
        std::shared_ptr<AtspiAccessible> accessible = share(atspi_accessible_get_child_at_index(desktop.get(), index, &error));
        clear(error);
        if (!accessible)
            continue;
        const QString busName = busNameOf(accessible.get());
        order.append(busName);
        if (applicationNamed(busName))
            continue;
        std::optional<Application> application = readApplication(std::move(accessible), busName);
        if (application)
            added.insert(busName, std::move(*application));
        else
            // Its process is asked for again at the next reading.
            m_applicationsCurrent = false;
    }
    QList<Application> applications;
    for (const QString &busName : std::as_const(order)) {
        if (const Application *known = applicationNamed(busName))
            applications.append(*known);
        else if (added.contains(busName))
            applications.append(added.take(busName));
    }
    m_applications = std::move(applications);
}

AtspiDesktop::Application *AtspiDesktop::applicationNamed(const QString &busName)
{
    const auto application = std::find_if(m_applications.begin(), m_applications.end(),
                                          [&](const Application &candidate) { return candidate.busName == busName; });
    return application == m_applications.end() ? nullptr : &*application;
}

std::optional<AtspiDesktop::Application> AtspiDesktop::readApplication(std::shared_ptr<AtspiAccessible> accessible, const QString &busName)
{
    Application application;
    application.busName = busName;
    GError *error = nullptr;
    const int64_t pid = atspi_accessible_get_process_id(accessible.get(), &error);
    if (error) {
        clear(error);
        return std::nullopt;
    }
    if (pid == QCoreApplication::applicationPid()) {
        application.isThisProcess = true;
        return application;
    }
    application.owner = applicationOf(takeText(atspi_accessible_get_name(accessible.get(), &error)), pid);
    clear(error);
    application.accessible = std::move(accessible);
    return application;
}

// As for the list, events dispatched while a request waits mark the frames read before.
void AtspiDesktop::readFrames(Application &application)
{
    application.isCurrent = true;
    AtspiAccessible *accessible = application.accessible.get();
    GError *error = nullptr;
    const gint windows = atspi_accessible_get_child_count(accessible, &error);
    // An application that does not answer shows no frames and is asked again at the next reading.
    bool answered = !error;
    clear(error);
    QList<Frame> frames;
    QList<QString> framePaths;
    // An application's children are its top-level windows, whatever role they give themselves
    // (a plain Qt widget window is a filler).
    for (gint windowIndex = 0; windowIndex < windows; ++windowIndex) {
        AccessiblePointer window(atspi_accessible_get_child_at_index(accessible, windowIndex, &error));
        answered = answered && !error;
        clear(error);
        if (!window)
            continue;
        StateSetPointer states(atspi_accessible_get_state_set(window.get()));
        Frame frame;
        frame.window.title = takeText(atspi_accessible_get_name(window.get(), &error));
        answered = answered && !error;
        clear(error);
        frame.window.owningApplication = application.owner;
        frame.window.isOnScreen = states && atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING);
        frame.isActive = states && atspi_state_set_contains(states.get(), ATSPI_STATE_ACTIVE);
        const QString path = QString::fromUtf8(window->parent.path);
        frame.window.windowID = windowIdOf(busNameOf(window.get()), path);
        frames.append(frame);
        framePaths.append(path);
    }
    application.frames = std::move(frames);
    application.framePaths = std::move(framePaths);
    if (!answered)
        application.isCurrent = false;
}

// Some toolkits (Qt's widgets) announce no new window title, so the titles of the frames kept are
// read at every poll: all requests sent at once, then the answers taken, which costs a fraction of
// one blocking request each. No event is dispatched meanwhile. An application that does not answer
// is read again.
void AtspiDesktop::readTitles()
{
    DBusConnection *bus = atspi_get_a11y_bus();
    if (!bus)
        return;
    struct Request
    {
        Application *application;
        qsizetype frame;
        DBusPendingCall *call;
    };
    std::vector<Request> requests;
    for (Application &application : m_applications) {
        if (application.isThisProcess || !application.isCurrent)
            continue;
        const QByteArray busName = application.busName.toUtf8();
        for (qsizetype frame = 0; frame < application.framePaths.size(); ++frame) {
            const QByteArray path = application.framePaths.at(frame).toUtf8();
            DBusMessage *message = dbus_message_new_method_call(busName.constData(), path.constData(), "org.freedesktop.DBus.Properties", "Get");
            if (!message)
                continue;
            const char *interface = "org.a11y.atspi.Accessible";
            const char *property = "Name";
            dbus_message_append_args(message, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID);
            DBusPendingCall *call = nullptr;
            if (dbus_connection_send_with_reply(bus, message, &call, messagingTimeoutMilliseconds) && call)
                requests.push_back({&application, frame, call});
            else
                application.isCurrent = false;
            dbus_message_unref(message);
        }
    }
    for (const Request &request : requests) {
        dbus_pending_call_block(request.call);
        DBusMessage *reply = dbus_pending_call_steal_reply(request.call);
        dbus_pending_call_unref(request.call);
        std::optional<QString> title;
        DBusMessageIter arguments;
        if (reply && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN && dbus_message_iter_init(reply, &arguments)
            && dbus_message_iter_get_arg_type(&arguments) == DBUS_TYPE_VARIANT) {
            DBusMessageIter value;
            dbus_message_iter_recurse(&arguments, &value);
            if (dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_STRING) {
                const char *text = nullptr;
                dbus_message_iter_get_basic(&value, &text);
                title = QString::fromUtf8(text);
            }
        }
        if (reply)
            dbus_message_unref(reply);
        if (title)
            request.application->frames[request.frame].window.title = *title;
        else
            request.application->isCurrent = false;
    }
}

// Runs inside libatspi's dispatch, on the GUI thread: it only marks what to read again.
void AtspiDesktop::handleEvent(AtspiEvent *event, void *desktop)
{
    static_cast<AtspiDesktop *>(desktop)->eventArrived(*event);
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

void AtspiDesktop::eventArrived(const AtspiEvent &event)
{
    if (!event.source)
        return;
    const QByteArray type(event.type);
    const bool isWindowEvent = type.startsWith("window:");
    const bool isChildrenEvent = type.startsWith("object:children-changed");
    Application *application = applicationNamed(busNameOf(event.source));
    if (!application) {
        // The registry's own (an application came or went), or one not listed yet.
        if (isWindowEvent || isChildrenEvent)
            m_applicationsCurrent = false;
        return;
    }
    if (application->isThisProcess || !application->isCurrent)
        return;
    const QString path = QString::fromUtf8(event.source->parent.path);
    // Children of the application are its frames; children of anything else are not listed.
    const bool changesFrames = isChildrenEvent ? path == QString::fromUtf8(application->accessible->parent.path)
                                               : isWindowEvent || application->framePaths.contains(path);
    if (changesFrames)
        application->isCurrent = false;
}

uint32_t AtspiDesktop::windowIdOf(const QString &busName, const QString &path)
{
    const QString key = busName + u' ' + path;
    auto id = m_windowIds.constFind(key);
    if (id == m_windowIds.cend())
        id = m_windowIds.insert(key, m_nextWindowId++);
    return *id;
}
