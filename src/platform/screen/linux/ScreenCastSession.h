#pragma once

#include "platform/screen/linux/PortalRequest.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>

// What the ScreenCast portal of this desktop offers; none when there is no such portal.
struct ScreenCastCapabilities
{
    // Source types and cursor modes as the portal's bit masks.
    enum SourceType : uint32_t { monitor = 1, window = 2 };
    enum CursorMode : uint32_t { hiddenCursor = 1, embeddedCursor = 2, metadataCursor = 4 };
    // Restore tokens and persist_mode came with version 4.
    static constexpr uint32_t restoreVersion = 4;

    uint32_t version = 0;
    uint32_t sourceTypes = 0;
    uint32_t cursorModes = 0;

    bool offers(uint32_t types) const { return (sourceTypes & types) == types; }

    // Reads the portal's properties (a blocking call, safe from any thread).
    static std::optional<ScreenCastCapabilities> read(const PortalAddress &portal = {});
};

// One ScreenCast session of the desktop portal: the user (or a restore token) chooses sources,
// and the session hands out a PipeWire connection on which they stream. It knows nothing of the
// frames. Lives on the GUI thread; openPipeWireRemote() may be called from any thread.
class ScreenCastSession : public QObject
{
    Q_OBJECT

public:
    struct Selection
    {
        uint32_t types = ScreenCastCapabilities::monitor;
        // Asks for the cursor drawn into the frames where the portal offers that.
        bool embedCursor = true;
        // A token of an earlier session: the desktop may restore its choice without asking.
        std::optional<QString> restoreToken;
    };

    struct Stream
    {
        uint32_t nodeId = 0;
        // In the compositor's pixels; empty when the portal did not say.
        QSize size;
        QPoint position;
        uint32_t sourceType = 0;
    };

    enum class Outcome { started, cancelled, refused };
    struct StartResult
    {
        Outcome outcome = Outcome::refused;
        QList<Stream> streams;
        // The token to restore this choice next time; each start returns a new one.
        std::optional<QString> restoreToken;
    };

    explicit ScreenCastSession(PortalAddress portal = {});
    ~ScreenCastSession() override;

    // CreateSession, SelectSources and Start; the desktop shows its dialog unless the selection's
    // token restores an earlier choice. Throws TextError when the portal cannot be reached, lacks
    // what the selection needs, or fails a step.
    QCoro::Task<StartResult> start(Selection selection);
    // A new descriptor of the PipeWire connection to the started session's streams; the caller
    // owns it. Throws TextError.
    int openPipeWireRemote();
    // Ends the session; the desktop's sharing indicator goes away.
    void close();

    bool isClosed() const { return m_closed; }
    QString handle() const { return m_handle; }

signals:
    // The desktop ended the session (the user stopped sharing); not emitted for close().
    void closed();

private slots:
    void onClosed();

private:
    QCoro::Task<PortalResponse> request(const QString &method, QVariantList arguments, QVariantMap options);

    PortalAddress m_portal;
    QString m_handle;
    std::atomic<bool> m_closed = false;
};
