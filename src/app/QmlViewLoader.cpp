#include "app/QmlViewLoader.h"

#include "diagnostics/Log.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

QQuickItem *QmlViewLoader::create(QQmlEngine &engine, const QString &moduleUri, const QString &componentName,
                                  const QVariantMap &initialProperties, QQuickWindow &window)
{
    // Qt 6.4 has no QQmlComponent::loadFromModule: a one-line document importing the module does it.
    QQmlComponent component(&engine);
    component.setData("import " + moduleUri.toUtf8() + "\n" + componentName.toUtf8() + " {}\n",
                      // A local address: one of a scheme of its own would be fetched over the network.
                      QUrl(QStringLiteral("qrc:/corvane/views/") + componentName + QStringLiteral(".qml")));
    // Qt 6.4 crashes when a component that failed to load is asked to create.
    QObject *object = component.isReady() ? component.createWithInitialProperties(initialProperties, engine.rootContext()) : nullptr;
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        Log::report(QStringLiteral("create() could not make ") + moduleUri + u'/' + componentName + QStringLiteral(": ")
                        + component.errorString(),
                    QStringLiteral("QmlViewLoader"), false);
        delete object;
        return nullptr;
    }
    item->setParent(&window);
    item->setParentItem(window.contentItem());
    return item;
}
