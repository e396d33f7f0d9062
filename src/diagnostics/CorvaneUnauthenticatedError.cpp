#include "diagnostics/CorvaneUnauthenticatedError.h"

CorvaneUnauthenticatedError::CorvaneUnauthenticatedError()
    : DescribedError(QStringLiteral("The app is not authenticated with the Corvane server"))
{
}
