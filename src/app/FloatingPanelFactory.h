#pragma once

#include "app/PanelFactory.h"

class QQmlEngine;

// Floating panels hosting QML views that are looked up by module URI and component name in the
// engine's import path, so that the core names the views without linking them.
class FloatingPanelFactory : public PanelFactory
{
public:
    // The engine must outlive every panel made here.
    explicit FloatingPanelFactory(QQmlEngine &engine);

    std::unique_ptr<Panel> createPanel(const Options &options, const ViewDescription &view,
                                       std::function<void()> didClose) override;

private:
    QQmlEngine &m_engine;
};
