#include "platform/desktop/linux/AppcastUpdater.h"

#include "platform/desktop/linux/AppcastFeed.h"
#include "platform/network/ReplyReadBuffer.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace {

constexpr int feedTimeoutMilliseconds = 30'000;

UpdateCheckResult failure(const QString &text)
{
    return {UpdateCheckResult::Outcome::failed, std::nullopt, text};
}

} // namespace

AppcastUpdater::AppcastUpdater(QNetworkAccessManager &manager, QUrl feedUrl, QString currentVersion)
    : m_manager(manager), m_feedUrl(std::move(feedUrl)), m_currentVersion(std::move(currentVersion))
{
}

bool AppcastUpdater::canCheckForUpdates() const
{
    return m_feedUrl.isValid() && !m_feedUrl.isEmpty() && !m_isChecking;
}

QCoro::Task<UpdateCheckResult> AppcastUpdater::checkForUpdates()
{
    if (!canCheckForUpdates())
        co_return failure(QStringLiteral("No update check is possible right now."));
    m_isChecking = true;
    UpdateCheckResult result = co_await check();
    m_isChecking = false;
    co_return result;
}

QCoro::Task<UpdateCheckResult> AppcastUpdater::check()
{
    QNetworkRequest request(m_feedUrl);
    request.setTransferTimeout(feedTimeoutMilliseconds);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    std::unique_ptr<QNetworkReply> reply(m_manager.get(request));
    // Taken as it comes, so that the network thread holds no more than its read buffer.
    boundReadBuffer(*reply, maximumFeedBytes);
    QByteArray feed;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [reply = reply.get(), &feed] {
        feed += reply->read(maximumFeedBytes + 1 - feed.size());
        if (feed.size() > maximumFeedBytes)
            reply->abort();
    });
    co_await reply.get();
    feed += reply->read(maximumFeedBytes + 1 - feed.size());
    if (feed.size() > maximumFeedBytes)
        co_return failure(QStringLiteral("The update feed is too large."));
    if (reply->error() == QNetworkReply::OperationCanceledError)
        co_return failure(QStringLiteral("The update feed is too large or took too long to arrive."));
    if (reply->error() != QNetworkReply::NoError)
        co_return failure(QStringLiteral("The update feed could not be loaded: %1").arg(reply->errorString()));

    const auto parsed = AppcastFeed::parse(feed);
    if (const QString *error = std::get_if<QString>(&parsed))
        co_return failure(*error);
    const QList<AvailableUpdate> &items = std::get<QList<AvailableUpdate>>(parsed);
    const AvailableUpdate *newest = AppcastFeed::newest(items);
    if (!newest)
        co_return failure(QStringLiteral("The update feed lists no builds."));
    if (!AppcastFeed::isNewer(newest->version, m_currentVersion))
        co_return UpdateCheckResult{UpdateCheckResult::Outcome::upToDate, std::nullopt, QString()};
    co_return UpdateCheckResult{UpdateCheckResult::Outcome::updateAvailable, *newest, QString()};
}
