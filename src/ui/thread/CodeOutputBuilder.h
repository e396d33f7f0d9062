#pragma once

#include "ui/thread/TokenType.h"

#include <QStringView>

// What the code grammar hands its tokens to, in the order of the code.
class CodeOutputBuilder
{
public:
    virtual ~CodeOutputBuilder() = default;

    virtual void appendToken(QStringView text, const TokenType &type) = 0;
    // Text of no token kind (operators, punctuation).
    virtual void appendPlainText(QStringView text) = 0;
    // A run of blanks and line breaks.
    virtual void appendWhitespace(QStringView text) = 0;
};
