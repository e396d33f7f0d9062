#pragma once

#include "ui/thread/CodeOutputBuilder.h"

#include <QStringView>

// One grammar for the C family (C, C++, Java, JavaScript, Swift, Go, Rust and their kin): keywords,
// strings, types, calls, numbers, comments, properties, dot-access members, preprocessor directives.
// Every character of the code reaches the builder exactly once, in order.
class CodeGrammar
{
public:
    static void tokenize(QStringView code, CodeOutputBuilder &builder);
};
