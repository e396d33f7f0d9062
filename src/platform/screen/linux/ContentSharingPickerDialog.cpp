/*
 * Shows windows and displays as thumbnail lists in two tabs and gives back the content filter of
 * the selected entry. addList() files the filters of both lists in m_filters and stores each one's
 * index in its item, which chosenContent() follows back. Every change of tab or selection runs
 * updateShareButton(), so Share is enabled only while the visible tab has a choice.
 */
#include "platform/screen/linux/ContentSharingPickerDialog.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
constexpr QSize thumbnailSize(240, 150);
}

ContentSharingPickerDialog::ContentSharingPickerDialog(const QList<Choice> &windows, const QList<Choice> &displays,
                                                       ShareableContentStyle style, const Thumbnail &thumbnail, QWidget *parent)
    : QDialog(parent), m_tabs(new QTabWidget(this)), m_buttons(new QDialogButtonBox(this))
{
    setWindowTitle(tr("Choose What to Share"));
    setObjectName(QStringLiteral("ContentSharingPickerDialog"));
    // Windows are added first, so their tab comes first and their filters take the lowest indexes.
    QListWidget *windowList = windows.isEmpty() ? nullptr : addList(tr("Windows"), QStringLiteral("windowList"), windows, thumbnail);
    QListWidget *displayList = displays.isEmpty() ? nullptr : addList(tr("Displays"), QStringLiteral("displayList"), displays, thumbnail);
    // A display request without displays falls back to the windows; a window request without
    // windows stays on the only tab there is.
    if (style == ShareableContentStyle::display && displayList)
        m_tabs->setCurrentWidget(displayList);
    else if (windowList)
        m_tabs->setCurrentWidget(windowList);

    m_buttons->addButton(tr("Share"), QDialogButtonBox::AcceptRole);
    m_buttons->addButton(QDialogButtonBox::Cancel);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Each tab keeps its own selection, so switching tabs can change what is chosen.
    connect(m_tabs, &QTabWidget::currentChanged, this, &ContentSharingPickerDialog::updateShareButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_buttons);
    resize(820, 560);
    updateShareButton();
}

std::optional<ContentFilter> ContentSharingPickerDialog::chosenContent() const
{
    const auto *list = qobject_cast<QListWidget *>(m_tabs->currentWidget());
    const QListWidgetItem *item = list ? list->currentItem() : nullptr;
    // An item can be current without being selected, so both are checked. With no tabs at all, the
    // list is null and nothing is chosen.
    if (!item || !item->isSelected())
        return std::nullopt;
    const int index = item->data(Qt::UserRole).toInt();
    if (index < 0 || index >= m_filters.size())
        return std::nullopt;
    return m_filters.at(index);
}

QListWidget *ContentSharingPickerDialog::addList(const QString &tabTitle, const QString &objectName, const QList<Choice> &choices,
                                                 const Thumbnail &thumbnail)
{
    auto *list = new QListWidget(m_tabs);
    list->setObjectName(objectName);
    list->setViewMode(QListView::IconMode);
    list->setIconSize(thumbnailSize);
    list->setResizeMode(QListView::Adjust);
    list->setWordWrap(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const Choice &choice : choices) {
        auto *item = new QListWidgetItem(choice.subtitle.isEmpty() ? choice.title : choice.title + QLatin1Char('\n') + choice.subtitle, list);
        // The index this choice's filter gets when appended below. It runs on across both lists:
        // with 3 windows and 2 displays, the displays hold 3 and 4.
        item->setData(Qt::UserRole, int(m_filters.size()));
        item->setToolTip(choice.title);
        // Called for every choice while the dialog is being built, so a slow thumbnail delays its
        // opening. An empty function or a null image leaves the entry with text only.
        if (const QImage image = thumbnail ? thumbnail(choice.filter, thumbnailSize) : QImage(); !image.isNull())
            item->setIcon(QPixmap::fromImage(image));
        m_filters.append(choice.filter);
    }
    connect(list, &QListWidget::itemSelectionChanged, this, &ContentSharingPickerDialog::updateShareButton);
    // A double click accepts directly, without going through the Share button.
    connect(list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    m_tabs->addTab(list, tabTitle);
    return list;
}

void ContentSharingPickerDialog::updateShareButton()
{
    for (QAbstractButton *button : m_buttons->buttons()) {
        // Found by role, so Cancel stays enabled.
        if (m_buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
            button->setEnabled(chosenContent().has_value());
    }
}
