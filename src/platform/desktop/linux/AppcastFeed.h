#pragma once

#include "platform/desktop/Updater.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <variant>

// An update feed: RSS 2.0 whose items name a build each.
//
//   <rss version="2.0" xmlns:corvane="urn:corvane:appcast"><channel>
//     <item>
//       <title>Corvane 0.2.0</title>
//       <corvane:version>0.2.0</corvane:version>
//       <description>What changed, as plain text.</description>
//       <enclosure url="https://example.org/corvane-0.2.0.tar.gz" type="application/gzip"/>
//     </item>
//   </channel></rss>
//
// The download address is the enclosure's, else the item's <link>. Items without a version or
// without an http(s) address are left out.
class AppcastFeed
{
public:
    static inline const QString versionNamespace = QStringLiteral("urn:corvane:appcast");

    // The feed's usable items in document order, or a sentence saying why the feed is unreadable.
    static std::variant<QList<AvailableUpdate>, QString> parse(const QByteArray &document);
    // The item with the highest version; null when the list is empty.
    static const AvailableUpdate *newest(const QList<AvailableUpdate> &items);
    // Compares dotted version numbers numerically ("0.10.0" is newer than "0.9.1").
    static bool isNewer(const QString &candidate, const QString &current);
};
