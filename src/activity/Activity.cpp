#include "activity/Activity.h"

#include <QHashFunctions>

namespace {

QString canonical(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

bool sameText(const QString &a, const QString &b)
{
    return a == b || canonical(a) == canonical(b);
}

} // namespace

bool operator==(const DocumentActivity &a, const DocumentActivity &b)
{
    return sameText(a.bundleID, b.bundleID) && sameText(a.title, b.title) && sameText(a.url, b.url);
}

bool operator==(const WebsiteActivity &a, const WebsiteActivity &b)
{
    return sameText(a.bundleID, b.bundleID) && sameText(a.title, b.title) && sameText(a.url, b.url);
}

bool operator==(const UnknownActivity &a, const UnknownActivity &b)
{
    return sameText(a.bundleID, b.bundleID) && sameText(a.title, b.title);
}

QString bundleIDOf(const Activity &activity)
{
    return std::visit([](const auto &value) { return value.bundleID; }, activity);
}

size_t qHash(const Activity &activity, size_t seed)
{
    return std::visit(
        [&](const auto &value) {
            using Case = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Case, UnknownActivity>)
                return qHashMulti(seed, activity.index(), canonical(value.bundleID), canonical(value.title));
            else
                return qHashMulti(seed, activity.index(), canonical(value.bundleID), canonical(value.title), canonical(value.url));
        },
        activity);
}
