#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// Light or dark, read from the desktop palette (the window colour's lightness); a palette change
// flips it and everything bound to it redraws.
class ColorScheme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isDark READ isDark NOTIFY isDarkChanged)

public:
    explicit ColorScheme(QObject *parent = nullptr);

    bool isDark() const { return m_isDark; }
    static bool paletteIsDark();

signals:
    void isDarkChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();

    bool m_isDark = false;
};
