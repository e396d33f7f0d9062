#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The icon of an installed application, by its identifier, stretched to the item's size; nothing
// (and hasIcon false) when the desktop knows no application or icon for it.
class ApplicationIcon : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString applicationIdentifier READ applicationIdentifier WRITE setApplicationIdentifier NOTIFY applicationIdentifierChanged)
    Q_PROPERTY(bool hasIcon READ hasIcon NOTIFY hasIconChanged)

public:
    explicit ApplicationIcon(QQuickItem *parent = nullptr);

    QString applicationIdentifier() const { return m_applicationIdentifier; }
    void setApplicationIdentifier(const QString &applicationIdentifier);
    bool hasIcon() const { return !m_icon.isNull(); }

    void paint(QPainter *painter) override;

signals:
    void applicationIdentifierChanged();
    void hasIconChanged();

private:
    void lookUp();

    QString m_applicationIdentifier;
    QImage m_icon;
};
