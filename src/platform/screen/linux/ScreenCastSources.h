#pragma once

#include "platform/screen/ContentFilter.h"
#include "platform/screen/linux/PortalRequest.h"
#include "platform/screen/linux/ScreenCastRestoreTokens.h"
#include "platform/screen/linux/ScreenCastSession.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

// Where the screen of a Wayland session comes from: ScreenCast sessions of the desktop portal,
// started with the restore token of an earlier one where there is one. The picker's choice is a
// started session, kept here until the stream or screenshot of its filter takes it; a filter that
// names no such choice (a window found by its title) starts a session of its own.
class ScreenCastSources
{
public:
    struct Source
    {
        std::shared_ptr<ScreenCastSession> session;
        ScreenCastSession::Stream stream;
    };

    // Long enough for a person to choose in the desktop's dialog, which has no time limit itself.
    static constexpr std::chrono::milliseconds defaultBlockingTimeout = std::chrono::minutes(3);

    explicit ScreenCastSources(PortalAddress portal = {}, std::chrono::milliseconds blockingTimeout = defaultBlockingTimeout);
    ~ScreenCastSources();

    ScreenCastSources(const ScreenCastSources &) = delete;
    ScreenCastSources &operator=(const ScreenCastSources &) = delete;

    // Starts a session for one source of `types`, restoring the choice kept under `tokenKey`;
    // none when the user cancelled the desktop's dialog. A token the portal refuses is dropped and
    // the dialog asked instead. Throws TextError. On the GUI thread.
    QCoro::Task<std::optional<Source>> start(QString tokenKey, uint32_t types);

    // Keeps a picked source; the filter of the pick carries the returned id as its display's or
    // window's id. An earlier pick that nothing took is closed.
    uint32_t keep(Source source);
    // The kept source of `filter`, once.
    std::optional<Source> take(const ContentFilter &filter);
    // The source of `filter`: its kept pick, or a new session. Throws TextError. On the GUI thread.
    QCoro::Task<std::optional<Source>> sourceFor(ContentFilter filter);
    // The same from any thread: waits for the GUI thread's answer, for at most the blocking
    // timeout and only until the application quits. Throws TextError.
    std::optional<Source> sourceForBlocking(const ContentFilter &filter);
    // Ends the waits of sourceForBlocking() and refuses new ones: the GUI thread answers no more.
    // Done when the application is about to quit.
    void cancelBlockingWaits();

    // Ids of picked sources lie above every X11 resource id (which have 29 bits).
    static bool isPickId(uint32_t id) { return id >= firstPickId; }
    // The restore-token key and source type of a filter that names no pick.
    static QString tokenKeyOf(const ContentFilter &filter);
    static uint32_t sourceTypeOf(const ContentFilter &filter);

    const PortalAddress &portal() const { return m_portal; }
    ScreenCastRestoreTokens &tokens() { return m_tokens; }

private:
    static constexpr uint32_t firstPickId = 0x80000000u;
    struct BlockingAnswer;

    PortalAddress m_portal;
    ScreenCastRestoreTokens m_tokens;
    const std::chrono::milliseconds m_blockingTimeout;
    QMetaObject::Connection m_quitConnection;
    std::mutex m_mutex;
    uint32_t m_nextPickId = firstPickId;
    std::optional<std::pair<uint32_t, Source>> m_pick;
    // Wakes the threads in sourceForBlocking(); their answers are written under m_mutex.
    std::condition_variable m_blockingAnswered;
    bool m_blockingCancelled = false;
};
