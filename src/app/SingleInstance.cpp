/*
 * Makes a start either the listening process or a client that passes its arguments on and leaves.
 * claim() tries to connect first and only takes over the socket when no one answers; from then on
 * each incoming connection is collected until the peer disconnects, which marks the end of the
 * message. A message holds one item per line: lines beginning with "--" are commands, other
 * non-empty lines are encoded URLs, and a blank message means a plain restart.
 */
#include "app/SingleInstance.h"

#include "diagnostics/Log.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>

#include <unistd.h>

namespace {

const QString category = QStringLiteral("SingleInstance");
constexpr int connectTimeoutMilliseconds = 1000;
// More than any list of URLs a desktop hands over; a peer that sends more is cut off.
constexpr qint64 maximumMessageBytes = 64 * 1024;

} // namespace

SingleInstance::SingleInstance(QString key, QObject *parent) : QObject(parent), m_key(std::move(key)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultKey(const QString &applicationId)
{
    QString key = applicationId;
    // Sessions on different displays get different keys: "app" with DISPLAY ":1" becomes "app-:1".
    const QString display = qEnvironmentVariable("DISPLAY");
    if (!display.isEmpty())
        key += u'-' + display;
    return key;
}

QString SingleInstance::socketPath() const
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString name = m_key;
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
        // The temporary folder is shared between users, so the user id keeps their sockets apart:
        // key "app" for user 1000 gives "app-1000.instance".
        name += u'-' + QString::number(getuid());
    }
    return folder + u'/' + name + QStringLiteral(".instance");
}

bool SingleInstance::claim(const QList<QUrl> &urls, const QStringList &commands)
{
    const QString path = socketPath();
    // Two starts at the same moment: the second waits until the first listens.
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.lock();
    if (handOff(urls, commands))
        return false;
    // Nobody answered: a socket left behind by a process that ended is in the way.
    QLocalServer::removeServer(path);
    m_server = new QLocalServer(this);
    // Must come before listen(), which creates the socket with these permissions.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        Log::error(QStringLiteral("claim(_:) cannot listen on ") + path + QStringLiteral(": ") + m_server->errorString(), category);
        // Without a listener the application still runs; it only receives no hand-offs.
        return true;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::readConnection);
    return true;
}

bool SingleInstance::handOff(const QList<QUrl> &urls, const QStringList &commands)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(connectTimeoutMilliseconds))
        return false;
    QByteArray message;
    for (const QUrl &url : urls)
        message += url.toEncoded() + '\n';
    // An encoded URL begins with its scheme, never with "--".
    for (const QString &command : commands) {
        // A line break would split the option into two items at the receiver, and text without
        // "--" would be read there as a URL.
        if (command.startsWith(QLatin1String("--")) && !command.contains(u'\n'))
            message += command.toUtf8() + '\n';
    }
    socket.write(message);
    socket.flush();
    // Pushes the bytes out by blocking, without an event loop; it gives up once a wait of one
    // second brings no progress.
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(connectTimeoutMilliseconds)) {
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(connectTimeoutMilliseconds);
    return true;
}

void SingleInstance::readConnection()
{
    // One newConnection signal can stand for several waiting clients, so the queue is drained.
    while (QLocalSocket *connection = m_server->nextPendingConnection()) {
        connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
        struct Message
        {
            QByteArray bytes;
            bool dropped = false;
        };
        // Shared by both handlers below, which run after this method has returned.
        auto message = std::make_shared<Message>();
        auto read = [connection, message] {
            if (message->dropped)
                return;
            message->bytes.append(connection->readAll());
            if (message->bytes.size() > maximumMessageBytes) {
                Log::error(QStringLiteral("readConnection() dropped an over-long hand-off"), category);
                // Set before abort(), which can emit disconnected at once; that handler must
                // already find the message dropped.
                message->dropped = true;
                connection->abort();
            }
        };
        connect(connection, &QLocalSocket::readyRead, this, read);
        connect(connection, &QLocalSocket::disconnected, this, [this, message, read] {
            // Picks up bytes that arrived together with the disconnect.
            read();
            if (message->dropped)
                return;
            QList<QUrl> urls;
            QStringList commands;
            for (const QByteArray &line : message->bytes.split('\n')) {
                if (line.startsWith("--"))
                    commands.append(QString::fromUtf8(line));
                else if (!line.isEmpty())
                    urls.append(QUrl::fromEncoded(line, QUrl::StrictMode));
            }
            if (!urls.isEmpty())
                emit urlsReceived(urls);
            if (!commands.isEmpty())
                emit commandsReceived(commands);
            // Tests the bytes, not the two lists, so only a message without content counts as a
            // restart.
            if (message->bytes.trimmed().isEmpty())
                emit reopened();
        });
    }
}
