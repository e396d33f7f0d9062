#pragma once

#include "platform/screen/ContentFilter.h"
#include "platform/screen/ContentSharingPicker.h"

#include <QDialog>
#include <QImage>

#include <functional>

class QDialogButtonBox;
class QListWidget;
class QTabWidget;

// The window in which the user chooses a display or a window to share. It lists what it is given;
// the picker decides what that is.
class ContentSharingPickerDialog : public QDialog
{
    Q_OBJECT

public:
    using Thumbnail = std::function<QImage(const ContentFilter &content, QSize size)>;

    struct Choice
    {
        QString title;
        QString subtitle;
        ContentFilter filter;
    };

    // Either list may be empty, in which case its tab is left out.
    ContentSharingPickerDialog(const QList<Choice> &windows, const QList<Choice> &displays, ShareableContentStyle style,
                               const Thumbnail &thumbnail, QWidget *parent = nullptr);

    // The content of the selected entry, once accepted.
    std::optional<ContentFilter> chosenContent() const;

private:
    QListWidget *addList(const QString &tabTitle, const QString &objectName, const QList<Choice> &choices, const Thumbnail &thumbnail);
    void updateShareButton();

    QTabWidget *m_tabs;
    QDialogButtonBox *m_buttons;
    QList<ContentFilter> m_filters;
};
