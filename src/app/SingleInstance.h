#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

class QLocalServer;

// One running application per user session. The first start listens on a local socket that only
// this user can reach; a later start hands its URLs and command options to it there and ends.
// Lives on the GUI thread.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // `key` names the session's socket (under $XDG_RUNTIME_DIR when set).
    explicit SingleInstance(QString key, QObject *parent = nullptr);
    ~SingleInstance() override;

    // The session key of this application for the current user and display.
    static QString defaultKey(const QString &applicationId);

    // True when this process is now the running one (it then announces what later starts hand
    // over); false when another one runs and took `urls` and `commands` (this process should end).
    // Commands are options beginning with "--".
    bool claim(const QList<QUrl> &urls, const QStringList &commands = {});
    QString socketPath() const;

signals:
    // URLs that a later start handed over, in their order.
    void urlsReceived(const QList<QUrl> &urls);
    // Command options that a later start handed over, in their order.
    void commandsReceived(const QStringList &commands);
    // A later start handed over nothing: the user started the application again.
    void reopened();

private:
    bool handOff(const QList<QUrl> &urls, const QStringList &commands);
    void readConnection();

    QString m_key;
    QLocalServer *m_server = nullptr;
};
