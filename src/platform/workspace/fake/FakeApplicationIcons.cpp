/*
 * Returns the image set for an identifier, stretched to the size regardless of proportions.
 */
#include "platform/workspace/fake/FakeApplicationIcons.h"

QImage FakeApplicationIcons::icon(const QString &applicationIdentifier, QSize size)
{
    const QImage icon = m_icons.value(applicationIdentifier);
    return icon.isNull() ? icon : icon.scaled(size);
}
