#pragma once

#include <QString>
#include <QVariantMap>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

// Makes a view of a QML module by module URI and component name, so that the application names its
// views without linking their code.
class QmlViewLoader
{
public:
    QmlViewLoader() = delete;

    // The view inside `window`, or null (reported) when the component cannot be made.
    static QQuickItem *create(QQmlEngine &engine, const QString &moduleUri, const QString &componentName,
                              const QVariantMap &initialProperties, QQuickWindow &window);
};
