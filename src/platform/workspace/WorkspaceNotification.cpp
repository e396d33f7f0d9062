/*
 * Builds one-line log texts; a notification's text contains that of its application.
 */
#include "platform/workspace/WorkspaceNotification.h"

QString describeRunningApplication(const RunningApplication &application)
{
    // All texts go into one arg() call, so a "%3" inside an application's name is not taken for a
    // placeholder. Process 7 without an identifier, named "A", reads RunningApplication(<no
    // identifier> "A" pid=7).
    return QStringLiteral("RunningApplication(%1 \"%2\" pid=%3)")
        .arg(application.applicationIdentifier.isEmpty() ? QStringLiteral("<no identifier>") : application.applicationIdentifier,
             application.applicationName, QString::number(application.processID));
}

QString WorkspaceNotification::description() const
{
    const QString kind = name == Name::didActivateApplication ? QStringLiteral("didActivateApplication")
                                                              : QStringLiteral("didDeactivateApplication");
    return QStringLiteral("WorkspaceNotification(%1, application: %2)")
        .arg(kind, application ? describeRunningApplication(*application) : QStringLiteral("none"));
}
