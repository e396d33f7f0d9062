#pragma once

#include "diagnostics/DescribedError.h"

// No access token is stored, or the backend rejected it with status 401.
class CorvaneUnauthenticatedError : public DescribedError
{
public:
    CorvaneUnauthenticatedError();
};
