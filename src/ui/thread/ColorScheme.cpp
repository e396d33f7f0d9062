/*
 * Keeps one flag in step with the application's palette, signalling only when it really flips.
 */
#include "ui/thread/ColorScheme.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

ColorScheme::ColorScheme(QObject *parent) : QObject(parent), m_isDark(paletteIsDark())
{
    if (qApp)
        qApp->installEventFilter(this);
}

bool ColorScheme::paletteIsDark()
{
    return QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
}

bool ColorScheme::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application object also sees the events of other objects, so the receiver is
    // checked as well as the type.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        refresh();
    return QObject::eventFilter(watched, event);
}

void ColorScheme::refresh()
{
    const bool isDark = paletteIsDark();
    if (isDark == m_isDark)
        return;
    m_isDark = isDark;
    emit isDarkChanged();
}
