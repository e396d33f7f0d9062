/*
 * Stores the text and signals only when it really differs, so setting an equal text wakes no
 * reader.
 */
#include "ui/thread/MessageTextPart.h"

MessageTextPart::MessageTextPart(QObject *parent) : QObject(parent) {}

void MessageTextPart::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
}
