#include "app/FloatingPanelFactory.h"

#include "app/FloatingPanel.h"
#include "diagnostics/Log.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

namespace {

class FloatingPanelHandle : public Panel
{
public:
    explicit FloatingPanelHandle(std::unique_ptr<FloatingPanel> panel) : m_panel(std::move(panel)) {}

    void makeKeyAndOrderFront() override { m_panel->makeKeyAndOrderFront(); }
    void orderOut() override { m_panel->hide(); }
    void setAlphaValue(qreal alpha) override { m_panel->setOpacity(alpha); }

private:
    std::unique_ptr<FloatingPanel> m_panel;
};

// Qt 6.4 has no QQmlComponent::loadFromModule: a one-line document importing the module does it.
QQuickItem *createView(QQmlEngine &engine, const ViewDescription &view, QQuickWindow &window)
{
    QQmlComponent component(&engine);
    const QByteArray document =
        "import " + view.moduleUri.toUtf8() + "\n" + view.componentName.toUtf8() + " {}\n";
    component.setData(document, QUrl(QStringLiteral("corvane:/") + view.componentName + QStringLiteral(".qml")));
    QObject *object = component.createWithInitialProperties(view.initialProperties, engine.rootContext());
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        Log::report(QStringLiteral("createPanel() could not create ") + view.moduleUri + u'/' + view.componentName
                        + QStringLiteral(": ") + component.errorString(),
                    QStringLiteral("FloatingPanelFactory"), false);
        delete object;
        return nullptr;
    }
    item->setParentItem(window.contentItem());
    return item;
}

} // namespace

FloatingPanelFactory::FloatingPanelFactory(QQmlEngine &engine) : m_engine(engine) {}

std::unique_ptr<Panel> FloatingPanelFactory::createPanel(const Options &options, const ViewDescription &view,
                                                         std::function<void()> didClose)
{
    auto panel = std::make_unique<FloatingPanel>(
        [didClose = std::move(didClose)](bool isPresented) {
            if (!isPresented && didClose)
                didClose();
        },
        options.isHUD, options.width, options.height,
        [this, &view](FloatingPanel &window) { return createView(m_engine, view, window); });
    return std::make_unique<FloatingPanelHandle>(std::move(panel));
}
