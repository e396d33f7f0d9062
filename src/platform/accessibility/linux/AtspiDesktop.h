#pragma once

#include "platform/screen/ShareableWindow.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

typedef struct _AtspiAccessible AtspiAccessible;
typedef struct _AtspiEvent AtspiEvent;
typedef struct _AtspiEventListener AtspiEventListener;

// The top-level frames of every application on the AT-SPI bus, which toolkits expose on Wayland
// as on X11: title = the frame's name, owner = the application (its process, and its identifier
// through the one table), on screen = showing. This process is left out (Qt serves its tree on
// the GUI thread, which a request from there would block). Used on the GUI thread only: libatspi
// is not thread-safe.
//
// Reading every application's frames costs several blocking requests each, so each application's
// frames are kept and read again only after one of its events says they changed (a frame opened,
// closed, renamed, shown, hidden, activated), and the list of applications only after the
// registry says it changed; only the titles are read at every poll. Everything is read again on
// a slow interval too, for events lost.
class AtspiDesktop
{
public:
    struct Frame
    {
        ShareableWindow window;
        // The frame has the keyboard focus of the desktop (AT-SPI's active state).
        bool isActive = false;
    };

    // The bound on how long a lost event leaves a frame list stale.
    static constexpr qint64 fullReadingIntervalMilliseconds = 30000;

    AtspiDesktop();
    ~AtspiDesktop();
    AtspiDesktop(const AtspiDesktop &) = delete;
    AtspiDesktop &operator=(const AtspiDesktop &) = delete;

    QList<Frame> frames();

private:
    struct Application
    {
        QString busName;
        std::shared_ptr<AtspiAccessible> accessible;
        bool isThisProcess = false;
        RunningApplication owner;
        QList<Frame> frames;
        // The object paths of `frames`, in the same order.
        QList<QString> framePaths;
        // False until read, and again once an event says the frames changed or a reading failed.
        bool isCurrent = false;
    };

    static void handleEvent(AtspiEvent *event, void *desktop);
    void eventArrived(const AtspiEvent &event);
    void readApplications();
    Application *applicationNamed(const QString &busName);
    // None when the application does not say its process.
    std::optional<Application> readApplication(std::shared_ptr<AtspiAccessible> accessible, const QString &busName);
    void readFrames(Application &application);
    void readTitles();
    // AT-SPI frames have no window id: each (bus name, object path) gets one of its own, from a
    // range that X11 ids do not reach, so that it stays the same window from one reading to the next.
    uint32_t windowIdOf(const QString &busName, const QString &path);

    bool m_initialized = false;
    AtspiEventListener *m_listener = nullptr;
    // In the registry's order.
    QList<Application> m_applications;
    bool m_applicationsCurrent = false;
    QElapsedTimer m_sinceFullReading;
    QHash<QString, uint32_t> m_windowIds;
    uint32_t m_nextWindowId = 0xc0000000;
};
