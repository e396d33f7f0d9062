/*
 * Reads and writes plain text on Qt's application-wide clipboard, so a QGuiApplication must exist
 * before either method is called.
 */
#include "platform/desktop/linux/SystemClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

void SystemClipboard::setString(const QString &text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

QString SystemClipboard::string() const
{
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}
