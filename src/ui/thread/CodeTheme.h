#pragma once

#include "ui/thread/TokenType.h"

#include <QColor>
#include <QFont>

#include <map>

// Colours of highlighted code. Kinds without an entry (custom kinds) take the plain-text colour.
struct CodeTheme
{
    QFont font;
    QColor plainTextColor;
    QColor backgroundColor;
    std::map<TokenKind, QColor> tokenColors;

    QColor colorFor(const TokenType &type) const;

    // The presets for a light and a dark colour scheme.
    static CodeTheme lightPreset();
    static CodeTheme darkPreset();
    static CodeTheme forScheme(bool isDark) { return isDark ? darkPreset() : lightPreset(); }
};
