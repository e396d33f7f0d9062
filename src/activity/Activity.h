#pragma once

#include <QString>

#include <variant>

// What the user is working on: the application in front, its focused window's title and, where
// one was found, the open document's URL or the browser's address.
struct DocumentActivity
{
    QString bundleID;
    QString title;
    QString url;
};

struct WebsiteActivity
{
    QString bundleID;
    QString title;
    QString url;
};

struct UnknownActivity
{
    QString bundleID;
    QString title;
};

using Activity = std::variant<DocumentActivity, WebsiteActivity, UnknownActivity>;

// The same case with canonically equivalent texts, field by field.
bool operator==(const DocumentActivity &a, const DocumentActivity &b);
bool operator==(const WebsiteActivity &a, const WebsiteActivity &b);
bool operator==(const UnknownActivity &a, const UnknownActivity &b);

// Every case carries the application's identifier.
QString bundleIDOf(const Activity &activity);

size_t qHash(const Activity &activity, size_t seed = 0);
