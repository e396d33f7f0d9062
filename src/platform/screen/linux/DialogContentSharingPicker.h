#pragma once

#include "platform/screen/ContentSharingPickerBase.h"
#include "platform/screen/ShareableContent.h"
#include "platform/screen/linux/ContentSharingPickerDialog.h"

#include <QPointer>

// The content-sharing picker as a dialog of our own. It offers the on-screen windows and the
// displays that the configuration allows, never this application's windows nor the excluded ones;
// a display chosen leaves those windows out of what it shows.
class DialogContentSharingPicker : public ContentSharingPickerBase
{
public:
    // `thumbnail` draws the entries' previews; without one they have none.
    DialogContentSharingPicker(ShareableContent &content, ContentSharingPickerDialog::Thumbnail thumbnail);
    ~DialogContentSharingPicker() override;

    // The dialog while it is shown.
    ContentSharingPickerDialog *dialog() const { return m_dialog; }

protected:
    void show(ShareableContentStyle style) override;
    void close() override;

private:
    ShareableContent &m_content;
    ContentSharingPickerDialog::Thumbnail m_thumbnail;
    QPointer<ContentSharingPickerDialog> m_dialog;
};
