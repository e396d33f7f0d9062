#include "ui/thread/SymbolIcon.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSvgRenderer>

SymbolIcon::SymbolIcon(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitSize(16, 16);
}

QString SymbolIcon::resourceFor(const QString &name)
{
    static const QHash<QString, QString> files = {
        {"mic", "mic"},
        {"stop.circle.fill", "stop-circle-fill"},
        {"crop", "crop"},
        {"macwindow.and.cursorarrow", "macwindow-and-cursorarrow"},
        {"chevron.down", "chevron-down"},
        {"chevron.up", "chevron-up"},
        {"plus.circle", "plus-circle"},
        {"bolt", "bolt"},
        {"arrow.up.circle.fill", "arrow-up-circle-fill"},
        {"xmark.circle.fill", "xmark-circle-fill"},
        {"checkmark.bubble", "checkmark-bubble"},
        {"paintpalette", "paintpalette"},
        {"character.cursor.ibeam", "character-cursor-ibeam"},
        {"ellipsis.curlybraces", "ellipsis-curlybraces"},
        {"questionmark.app.dashed", "questionmark-app-dashed"},
        {"arrow.clockwise", "arrow-clockwise"},
        {"clipboard", "clipboard"},
        {"asterisk", "asterisk"},
        {"play.fill", "play-fill"},
        {"arrow.uturn.left", "arrow-uturn-left"},
        {"exclamationmark.triangle.fill", "exclamationmark-triangle-fill"},
        {"calendar", "calendar"},
        {"Menu", "menu"},
        {"bolt.fill", "bolt-fill"},
        {"record.circle.fill", "record-circle-fill"},
        {"rectangle.dashed.badge.record", "rectangle-dashed-badge-record"},
        {"trash", "trash"},
        {"gear", "gear"},
        {"macwindow", "macwindow"},
        {"accessibility", "accessibility"},
        {"waveform", "waveform"},
    };
    const auto file = files.constFind(name);
    return file == files.constEnd() ? QString() : QStringLiteral(":/qt/qml/Corvane/Thread/icons/%1.svg").arg(*file);
}

void SymbolIcon::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit nameChanged();
    update();
}

void SymbolIcon::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void SymbolIcon::paint(QPainter *painter)
{
    const QString resource = resourceFor(m_name);
    if (resource.isEmpty() || width() <= 0 || height() <= 0)
        return;
    QSvgRenderer renderer(resource);
    const qreal scale = window() ? window()->devicePixelRatio() : 1.0;
    QImage image((QSizeF(width(), height()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter tint(&image);
        tint.setRenderHint(QPainter::Antialiasing);
        renderer.render(&tint);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(image.rect(), m_color);
    }
    painter->drawImage(QRectF(0, 0, width(), height()), image);
}
