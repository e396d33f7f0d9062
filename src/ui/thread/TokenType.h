#pragma once

#include <QString>

// The kinds of token that the code grammar tells apart; a custom kind carries its own name.
enum class TokenKind { Keyword, String, Type, Call, Number, Comment, Property, DotAccess, Preprocessing, Custom };

struct TokenType
{
    TokenKind kind = TokenKind::Custom;
    QString customName; // only for TokenKind::Custom

    static TokenType custom(QString name) { return {TokenKind::Custom, std::move(name)}; }

    friend bool operator==(const TokenType &a, const TokenType &b) = default;
};
