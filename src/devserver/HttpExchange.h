#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// One request as the backend received it.
struct RecordedRequest
{
    QByteArray method;
    QByteArray target; // path and query, as sent
    HttpHeaders headers;
    QByteArray body;   // cut at the backend's body limit
    qint64 bodySize = 0;

    QString path() const;
    QUrlQuery query() const;
    bool hasHeader(const QByteArray &name) const;
    // The first header of that name (case-insensitive), or an empty value.
    QByteArray header(const QByteArray &name) const;
};

// A scripted answer. The body goes out piece by piece, each after its delay; an answer of one
// piece without delay carries a Content-Length, any other is sent chunked. A dropped answer closes
// the connection after its pieces, in the middle of the body.
struct ScriptedReply
{
    struct Piece
    {
        QByteArray bytes;
        int delayMs = 0;
    };

    int status = 200;
    int headDelayMs = 0; // how long the request goes unanswered before the status line
    HttpHeaders headers;
    QList<Piece> pieces;
    bool dropAfterPieces = false;

    static ScriptedReply text(int status, const QByteArray &body, const QByteArray &contentType = "text/plain; charset=utf-8");
    static ScriptedReply json(int status, const QByteArray &body);
    ScriptedReply &withHeader(const QByteArray &name, const QByteArray &value);
};
