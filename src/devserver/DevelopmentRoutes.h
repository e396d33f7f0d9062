#pragma once

#include <QString>

#include <memory>

class LoopbackBackend;
struct RecordedRequest;
struct ScriptedReply;

// The answers of a working backend on every endpoint the client speaks: a streamed Markdown reply
// that quotes the last user message, one "echo" integration whose action returns its arguments,
// captures with a chunked-upload target, raw uploads, the account-link exchange and an update feed. With a storage
// folder, uploads and recordings are kept there. Tests install these and script over single routes.
class DevelopmentRoutes
{
public:
    struct Options
    {
        QString storageDirectory; // empty: uploaded bytes are not kept
        int streamPieceBytes = 24;
        int streamPieceDelayMs = 15;
        bool requireAccessToken = true;
        // The build that the update feed (/appcast.xml) offers; "?version=" in the request overrides it.
        QString appcastVersion = QStringLiteral("0.1.0");
    };

    // Installs the routes on the backend; they stay after this object is gone.
    DevelopmentRoutes(LoopbackBackend &backend, Options options);

    // The chunked-upload target fails its next count chunk requests with that status.
    void failNextChunks(int count, int status);
    // How many bytes of a capture's recording have arrived, in order.
    qint64 receivedUploadBytes(const QString &captureId) const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};
