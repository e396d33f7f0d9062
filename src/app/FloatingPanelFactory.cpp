/*
 * Builds a FloatingPanel around a QML view and returns it behind the Panel interface, through a
 * handle that owns the window and forwards each call to it.
 */
#include "app/FloatingPanelFactory.h"

#include "app/FloatingPanel.h"
#include "app/QmlViewLoader.h"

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

} // namespace

FloatingPanelFactory::FloatingPanelFactory(QQmlEngine &engine) : m_engine(engine) {}

std::unique_ptr<Panel> FloatingPanelFactory::createPanel(const Options &options, const ViewDescription &view,
                                                         std::function<void()> didClose)
{
    auto panel = std::make_unique<FloatingPanel>(
        [didClose = std::move(didClose)](bool isPresented) {
            // An empty didClose is allowed and skipped here, since calling an empty std::function
            // throws.
            if (!isPresented && didClose)
                didClose();
        },
        options.isHUD, options.width, options.height,
        [this, &view](FloatingPanel &window) {
            // Holding view by reference works because the FloatingPanel constructor runs this
            // builder before it returns and does not keep it. A null result leaves the panel
            // without content.
            return QmlViewLoader::create(m_engine, view.moduleUri, view.componentName, view.initialProperties, window);
        });
    return std::make_unique<FloatingPanelHandle>(std::move(panel));
}
