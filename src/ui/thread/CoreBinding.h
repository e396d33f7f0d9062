#pragma once

#include <QObject>

// The views reach the core through its property names, so that any object with the same
// properties serves (CorvaneApp in the application, a double in tests).
class CoreBinding
{
public:
    // Connects the notify signal of the core's property to a signal or slot of the receiver
    // (given as SIGNAL(...) or SLOT(...)); logs and returns false when the core has no such property.
    static bool connectNotify(QObject *core, const char *property, QObject *receiver, const char *method);
};
