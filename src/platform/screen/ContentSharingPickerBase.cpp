#include "platform/screen/ContentSharingPickerBase.h"

void ContentSharingPickerBase::addObserver(ContentSharingPickerObserver *observer)
{
    if (!m_observers.contains(observer))
        m_observers.append(observer);
}

void ContentSharingPickerBase::removeObserver(ContentSharingPickerObserver *observer)
{
    m_observers.removeAll(observer);
}

void ContentSharingPickerBase::setActive(bool active)
{
    m_active = active;
    if (!active)
        close();
}

void ContentSharingPickerBase::setConfiguration(const ContentSharingPickerConfiguration &configuration)
{
    m_configuration = configuration;
}

void ContentSharingPickerBase::present(ShareableContentStyle style)
{
    if (!m_active) {
        notifyStartDidFail(QStringLiteral("The content-sharing picker is not active"));
        return;
    }
    show(style);
}

void ContentSharingPickerBase::notifyDidUpdate(const ContentFilter &filter)
{
    for (ContentSharingPickerObserver *observer : QList(m_observers))
        observer->contentSharingPickerDidUpdate(*this, filter);
}

void ContentSharingPickerBase::notifyDidCancel()
{
    for (ContentSharingPickerObserver *observer : QList(m_observers))
        observer->contentSharingPickerDidCancel(*this);
}

void ContentSharingPickerBase::notifyStartDidFail(const QString &error)
{
    for (ContentSharingPickerObserver *observer : QList(m_observers))
        observer->contentSharingPickerStartDidFail(error);
}
