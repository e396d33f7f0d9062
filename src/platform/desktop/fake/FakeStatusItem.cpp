#include "platform/desktop/fake/FakeStatusItem.h"

void FakeStatusItem::show(const QString &title, const QIcon &)
{
    m_title = title;
    if (!m_visible) {
        m_visible = true;
        emit visibleChanged(true);
    }
}

void FakeStatusItem::hide()
{
    if (m_visible) {
        m_visible = false;
        emit visibleChanged(false);
    }
}
