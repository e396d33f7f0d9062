#include "platform/desktop/linux/AppcastFeed.h"

#include <QVersionNumber>
#include <QXmlStreamReader>

namespace {

bool isWebAddress(const QUrl &url)
{
    return url.isValid() && (url.scheme() == u"https" || url.scheme() == u"http") && !url.host().isEmpty();
}

struct ItemFields
{
    AvailableUpdate update;
    QUrl enclosure;
    QUrl link;
};

void readItem(QXmlStreamReader &reader, QList<AvailableUpdate> &items)
{
    ItemFields fields;
    while (reader.readNextStartElement()) {
        const QStringView name = reader.name();
        if (reader.namespaceUri() == AppcastFeed::versionNamespace && name == u"version") {
            fields.update.version = reader.readElementText().trimmed();
        } else if (reader.namespaceUri().isEmpty() && name == u"title") {
            fields.update.title = reader.readElementText().trimmed();
        } else if (reader.namespaceUri().isEmpty() && name == u"description") {
            fields.update.releaseNotes = reader.readElementText().trimmed();
        } else if (reader.namespaceUri().isEmpty() && name == u"link") {
            fields.link = QUrl(reader.readElementText().trimmed(), QUrl::StrictMode);
        } else if (reader.namespaceUri().isEmpty() && name == u"enclosure") {
            fields.enclosure = QUrl(reader.attributes().value(QLatin1String("url")).toString().trimmed(), QUrl::StrictMode);
            reader.skipCurrentElement();
        } else {
            reader.skipCurrentElement();
        }
    }
    fields.update.downloadUrl = isWebAddress(fields.enclosure) ? fields.enclosure : fields.link;
    if (QVersionNumber::fromString(fields.update.version).isNull() || !isWebAddress(fields.update.downloadUrl))
        return;
    items.append(fields.update);
}

} // namespace

std::variant<QList<AvailableUpdate>, QString> AppcastFeed::parse(const QByteArray &document)
{
    QXmlStreamReader reader(document);
    QList<AvailableUpdate> items;
    if (!reader.readNextStartElement() || reader.name() != u"rss")
        return QStringLiteral("The update feed is not an RSS document.");
    while (reader.readNextStartElement()) {
        if (reader.name() != u"channel") {
            reader.skipCurrentElement();
            continue;
        }
        while (reader.readNextStartElement()) {
            if (reader.name() == u"item")
                readItem(reader, items);
            else
                reader.skipCurrentElement();
        }
    }
    if (reader.hasError())
        return QStringLiteral("The update feed could not be read: %1 (line %2).").arg(reader.errorString()).arg(reader.lineNumber());
    return items;
}

const AvailableUpdate *AppcastFeed::newest(const QList<AvailableUpdate> &items)
{
    const AvailableUpdate *best = nullptr;
    for (const AvailableUpdate &item : items) {
        if (!best || isNewer(item.version, best->version))
            best = &item;
    }
    return best;
}

bool AppcastFeed::isNewer(const QString &candidate, const QString &current)
{
    return QVersionNumber::compare(QVersionNumber::fromString(candidate), QVersionNumber::fromString(current)) > 0;
}
