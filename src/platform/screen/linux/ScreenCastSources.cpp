/*
 * Turns a content filter into a running portal session and one stream of it. A filter carrying a
 * pick id is served from the single kept slot and empties it; other filters go through start(),
 * which tries a stored restore token first. sourceForBlocking() offers the same to other threads:
 * it posts the work to the GUI thread and sleeps until the answer, the timeout or the quit. One
 * mutex guards the slot, the id counter, the cancel flag and the answers.
 */
#include "platform/screen/linux/ScreenCastSources.h"

#include "diagnostics/DescribedError.h"
#include "diagnostics/TextError.h"

#include <QCoreApplication>
#include <QThread>

#include <exception>

namespace {

// Sessions are QObjects of the GUI thread; the last holder may be any thread.
std::shared_ptr<ScreenCastSession> sharedSession(std::unique_ptr<ScreenCastSession> session)
{
    // deleteLater() leaves the destruction to the event loop of the session's own thread. Should
    // allocating the control block throw, shared_ptr runs this deleter too, so the released
    // pointer does not leak.
    return std::shared_ptr<ScreenCastSession>(session.release(), [](ScreenCastSession *released) {
        released->close();
        released->deleteLater();
    });
}

// Ids given out by keep() travel in the same fields as real window and display ids.
uint32_t pickIdOf(const ContentFilter &filter)
{
    return std::visit(
        [](const auto &content) {
            if constexpr (std::is_same_v<std::decay_t<decltype(content)>, ContentFilter::Window>)
                return content.window.windowID;
            else
                return content.display.displayID;
        },
        filter.content());
}

} // namespace

// Shared by the waiting thread and the coroutine, so it lives until both are done with it, even
// after a timeout. `answered` tells a cancelled dialog (no source, no error) from an answer still
// to come.
struct ScreenCastSources::BlockingAnswer
{
    bool answered = false;
    std::optional<Source> source;
    std::exception_ptr error;
};

ScreenCastSources::ScreenCastSources(PortalAddress portal, std::chrono::milliseconds blockingTimeout)
    : m_portal(std::move(portal)), m_blockingTimeout(blockingTimeout)
{
    // Past the main loop nothing answers a waiting thread, which may be the one that the
    // application's exit waits for.
    if (QCoreApplication *application = QCoreApplication::instance())
        m_quitConnection = QObject::connect(application, &QCoreApplication::aboutToQuit, [this] { cancelBlockingWaits(); });
}

ScreenCastSources::~ScreenCastSources()
{
    // Disconnected first, because the quit handler captures `this`.
    QObject::disconnect(m_quitConnection);
    cancelBlockingWaits();
}

QCoro::Task<std::optional<ScreenCastSources::Source>> ScreenCastSources::start(QString tokenKey, uint32_t types)
{
    const std::optional<QString> token = m_tokens.token(tokenKey);
    ScreenCastSession::Selection selection;
    selection.types = types;
    selection.restoreToken = token;
    auto session = std::make_unique<ScreenCastSession>(m_portal);
    ScreenCastSession::StartResult result = co_await session->start(selection);
    if (result.outcome == ScreenCastSession::Outcome::refused && token) {
        // The portal refused the restored choice: forget it and let the user choose again.
        m_tokens.drop(tokenKey);
        selection.restoreToken.reset();
        session = std::make_unique<ScreenCastSession>(m_portal);
        result = co_await session->start(selection);
    }
    if (result.outcome == ScreenCastSession::Outcome::cancelled)
        co_return std::nullopt;
    if (result.outcome == ScreenCastSession::Outcome::refused)
        throw TextError(QStringLiteral("The desktop refused to share the screen"));
    // Restore tokens are good for one use, so the new one is kept under the same key for the next
    // start.
    if (result.restoreToken)
        m_tokens.store(tokenKey, *result.restoreToken);
    // Relies on a started session having at least one stream; further ones are ignored.
    co_return Source{sharedSession(std::move(session)), result.streams.first()};
}

uint32_t ScreenCastSources::keep(Source source)
{
    // Declared before the lock and so destroyed after it: an untaken earlier pick is closed once
    // the mutex is free again.
    std::optional<std::pair<uint32_t, Source>> replaced;
    std::lock_guard lock(m_mutex);
    const uint32_t id = m_nextPickId++;
    // After 0xffffffff the counter wraps to 0, which would fall among real ids; it goes back to
    // 0x80000000 instead.
    if (m_nextPickId == 0)
        m_nextPickId = firstPickId;
    replaced = std::exchange(m_pick, std::pair(id, std::move(source)));
    return id;
}

std::optional<ScreenCastSources::Source> ScreenCastSources::take(const ContentFilter &filter)
{
    const uint32_t id = pickIdOf(filter);
    std::lock_guard lock(m_mutex);
    // A filter with another id leaves the kept pick in place for its own filter.
    if (!m_pick || m_pick->first != id)
        return std::nullopt;
    Source source = std::move(m_pick->second);
    m_pick.reset();
    return source;
}

// Choices are remembered per application: a window of the application "editor" uses
// "window/editor", one without a known owner plain "window".
QString ScreenCastSources::tokenKeyOf(const ContentFilter &filter)
{
    if (const auto *window = std::get_if<ContentFilter::Window>(&filter.content())) {
        if (window->window.owningApplication && !window->window.owningApplication->applicationIdentifier.isEmpty())
            return QStringLiteral("window/") + window->window.owningApplication->applicationIdentifier;
        return QStringLiteral("window");
    }
    if (const auto *including = std::get_if<ContentFilter::DisplayIncludingApplications>(&filter.content());
        including && !including->applications.isEmpty())
        return QStringLiteral("window/") + including->applications.first().applicationIdentifier;
    return QStringLiteral("display");
}

uint32_t ScreenCastSources::sourceTypeOf(const ContentFilter &filter)
{
    // An application's windows on a display become one window of it: a portal shares a monitor
    // or a window, never an application.
    return std::holds_alternative<ContentFilter::DisplayExcluding>(filter.content()) ? ScreenCastCapabilities::monitor
                                                                                    : ScreenCastCapabilities::window;
}

// The filter comes by value, since a reference could dangle once the coroutine is suspended.
QCoro::Task<std::optional<ScreenCastSources::Source>> ScreenCastSources::sourceFor(ContentFilter filter)
{
    if (std::optional<Source> picked = take(filter))
        co_return picked;
    // A pick that take() did not find was already taken or replaced. Its id names no real window
    // or display, so no new session can stand in for it.
    if (isPickId(pickIdOf(filter)))
        throw TextError(QStringLiteral("The shared content is no longer available"));
    co_return co_await start(tokenKeyOf(filter), sourceTypeOf(filter));
}

std::optional<ScreenCastSources::Source> ScreenCastSources::sourceForBlocking(const ContentFilter &filter)
{
    if (std::optional<Source> picked = take(filter))
        return picked;
    QCoreApplication *application = QCoreApplication::instance();
    // Waiting here would block the very event loop that has to run the request.
    if (!application || QThread::currentThread() == application->thread())
        throw TextError(QStringLiteral("A new screen-cast session cannot be awaited on the GUI thread"));
    const auto quitting = [] { return TextError(QStringLiteral("Screen sharing was abandoned because Corvane is quitting")); };
    {
        // Tested before posting, so that no dialog opens for a caller that gives up at once; the
        // wait below tests it again for a quit in between.
        std::lock_guard lock(m_mutex);
        if (m_blockingCancelled)
            throw quitting();
    }
    auto answer = std::make_shared<BlockingAnswer>();
    QMetaObject::invokeMethod(application, [this, filter, answer] {
        // The values are passed as parameters because those are copied into the coroutine's frame.
        // Captures would die with the lambda object at the first suspension.
        [](ScreenCastSources *self, ContentFilter filter, std::shared_ptr<BlockingAnswer> answer) -> QCoro::Task<void> {
            std::optional<Source> source;
            std::exception_ptr error;
            // The task is discarded, so an exception leaving it would never reach the waiting
            // thread; it is carried over in the answer.
            try {
                source = co_await self->sourceFor(filter);
            } catch (...) {
                error = std::current_exception();
            }
            {
                std::lock_guard lock(self->m_mutex);
                answer->answered = true;
                answer->source = std::move(source);
                answer->error = error;
            }
            self->m_blockingAnswered.notify_all();
        }(this, filter, answer);
    });

    std::unique_lock lock(m_mutex);
    m_blockingAnswered.wait_for(lock, m_blockingTimeout, [&] { return answer->answered || m_blockingCancelled; });
    if (!answer->answered) {
        // A session that still starts later is closed with the answer nobody takes.
        if (m_blockingCancelled)
            throw quitting();
        throw TextError(QStringLiteral("The desktop did not answer the request to share the screen"));
    }
    // An answer that is already there wins over a cancel or timeout arriving at the same moment.
    if (answer->error)
        std::rethrow_exception(answer->error);
    // Moved out, because the coroutine may still hold the answer and would otherwise keep the
    // session alive a little longer.
    return std::exchange(answer->source, std::nullopt);
}

void ScreenCastSources::cancelBlockingWaits()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, so that a thread between its test and its sleep cannot miss it.
        // Nothing clears it: later calls throw as well.
        m_blockingCancelled = true;
    }
    m_blockingAnswered.notify_all();
}
