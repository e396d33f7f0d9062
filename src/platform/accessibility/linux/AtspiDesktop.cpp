#include "platform/accessibility/linux/AtspiDesktop.h"

#include "platform/screen/linux/ApplicationIdentifiers.h"

#include <atspi/atspi.h>

#include <QCoreApplication>
#include <QFileInfo>

#include <memory>

namespace {

constexpr int messagingTimeoutMilliseconds = 1000;

struct GObjectUnref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
using AccessiblePointer = std::unique_ptr<AtspiAccessible, GObjectUnref>;
using StateSetPointer = std::unique_ptr<AtspiStateSet, GObjectUnref>;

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
    if (m_initialized)
        atspi_set_timeout(messagingTimeoutMilliseconds, messagingTimeoutMilliseconds);
}

QList<AtspiDesktop::Frame> AtspiDesktop::frames()
{
    QList<Frame> frames;
    if (!m_initialized)
        return frames;
    AccessiblePointer desktop(atspi_get_desktop(0));
    if (!desktop)
        return frames;
    GError *error = nullptr;
    const gint count = atspi_accessible_get_child_count(desktop.get(), &error);
    clear(error);
    for (gint index = 0; index < count; ++index) {
        AccessiblePointer application(atspi_accessible_get_child_at_index(desktop.get(), index, &error));
        clear(error);
        if (!application)
            continue;
        const int64_t pid = atspi_accessible_get_process_id(application.get(), &error);
        if (error || pid == QCoreApplication::applicationPid()) {
            clear(error);
            continue;
        }
        const RunningApplication owner = applicationOf(takeText(atspi_accessible_get_name(application.get(), &error)), pid);
        clear(error);
        const gint windows = atspi_accessible_get_child_count(application.get(), &error);
        clear(error);
        // An application's children are its top-level windows, whatever role they give themselves
        // (a plain Qt widget window is a filler).
        for (gint windowIndex = 0; windowIndex < windows; ++windowIndex) {
            AccessiblePointer window(atspi_accessible_get_child_at_index(application.get(), windowIndex, &error));
            clear(error);
            if (!window)
                continue;
            StateSetPointer states(atspi_accessible_get_state_set(window.get()));
            Frame frame;
            frame.window.title = takeText(atspi_accessible_get_name(window.get(), &error));
            clear(error);
            frame.window.owningApplication = owner;
            frame.window.isOnScreen = states && atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING);
            frame.isActive = states && atspi_state_set_contains(states.get(), ATSPI_STATE_ACTIVE);
            const AtspiObject &object = window->parent;
            frame.window.windowID = windowIdOf(object.app ? QString::fromUtf8(object.app->bus_name) : QString(), QString::fromUtf8(object.path));
            frames.append(frame);
        }
    }
    return frames;
}

uint32_t AtspiDesktop::windowIdOf(const QString &busName, const QString &path)
{
    const QString key = busName + u' ' + path;
    auto id = m_windowIds.constFind(key);
    if (id == m_windowIds.cend())
        id = m_windowIds.insert(key, m_nextWindowId++);
    return *id;
}
