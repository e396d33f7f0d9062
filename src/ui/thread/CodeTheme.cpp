/*
 * Builds the light and dark themes through one helper, so that both colour the same token kinds,
 * and looks up the colour of a token by its kind.
 */
#include "ui/thread/CodeTheme.h"

#include <QFontDatabase>

namespace {

// Components run from 0 to 1, not to 255; the colour is opaque.
QColor rgb(double red, double green, double blue)
{
    return QColor::fromRgbF(float(red), float(green), float(blue), 1.0f);
}

// The parameters are all of one type, so the compiler will not notice two swapped colours; keep
// the order in both presets. The member colour serves four kinds: types, calls, properties and dot
// accesses.
CodeTheme preset(QColor plain, QColor background, QColor keyword, QColor string, QColor member, QColor number, QColor comment,
                 QColor preprocessing)
{
    CodeTheme theme;
    theme.font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    theme.plainTextColor = plain;
    theme.backgroundColor = background;
    theme.tokenColors = {
        {TokenKind::Keyword, keyword},   {TokenKind::String, string},     {TokenKind::Type, member},
        {TokenKind::Call, member},       {TokenKind::Number, number},     {TokenKind::Comment, comment},
        {TokenKind::Property, member},   {TokenKind::DotAccess, member},  {TokenKind::Preprocessing, preprocessing},
    };
    return theme;
}

} // namespace

// Only the kind is looked up, so custom tokens of different names look alike.
QColor CodeTheme::colorFor(const TokenType &type) const
{
    const auto entry = tokenColors.find(type.kind);
    return entry == tokenColors.end() ? plainTextColor : entry->second;
}

CodeTheme CodeTheme::lightPreset()
{
    return preset(rgb(0, 0, 0), rgb(1, 1, 1), rgb(0.706, 0, 0.384), rgb(0.729, 0, 0.067), rgb(0.267, 0.537, 0.576),
                  rgb(0, 0.043, 1), rgb(0.336, 0.376, 0.42), rgb(0.431, 0.125, 0.051));
}

CodeTheme CodeTheme::darkPreset()
{
    return preset(rgb(1, 1, 1), rgb(0, 0, 0), rgb(0.948, 0.14, 0.547), rgb(0.988, 0.273, 0.317), rgb(0.584, 0.898, 0.361),
                  rgb(0.587, 0.517, 0.974), rgb(0.424, 0.475, 0.529), rgb(0.952, 0.526, 0.229));
}
