#pragma once

#include "platform/screen/RunningApplication.h"

#include <QString>

#include <optional>

// An application became active or stopped being active.
struct WorkspaceNotification
{
    enum class Name { didActivateApplication, didDeactivateApplication };

    Name name = Name::didActivateApplication;
    // Absent when the sender could not say which application it was.
    std::optional<RunningApplication> application;

    // For logs.
    QString description() const;
};

// For logs: identifier, name and process of a running application.
QString describeRunningApplication(const RunningApplication &application);
