#pragma once

#include "model/JSONValue.h"

#include <variant>

// The outcome of running one action intent, kept under the intent's clientID.
struct ActionResult
{
    struct Success
    {
        JSONValue::Object result;
    };
    struct Failure
    {
        QString message;
    };
    struct Loading
    {
    };

    std::variant<Success, Failure, Loading> value;
};
