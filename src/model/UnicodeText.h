#pragma once

#include <QString>

#include <map>

// Text equality as users see it: canonically equivalent texts (NFC) are equal, so a composed "é"
// equals "e" + combining acute. Texts made only of code points below U+0300 are already in NFC and
// take the fast path without normalising.
bool textEquals(const QString &a, const QString &b);
int textCompare(const QString &a, const QString &b);
size_t textHash(const QString &text, size_t seed = 0);

struct TextLess
{
    bool operator()(const QString &a, const QString &b) const { return textCompare(a, b) < 0; }
};

// A map keyed by text under canonical equivalence.
template <typename Value>
using TextMap = std::map<QString, Value, TextLess>;
