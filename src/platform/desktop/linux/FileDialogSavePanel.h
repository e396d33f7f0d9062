#pragma once

#include "platform/desktop/SavePanel.h"

// Qt's own file dialog in save mode, with the message shown below its fields. Replacing an existing
// file is confirmed in the dialog.
class FileDialogSavePanel final : public SavePanel
{
public:
    std::optional<QUrl> runModal(const QString &suggestedName, const QString &message) override;
};
