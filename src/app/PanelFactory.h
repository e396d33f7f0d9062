#pragma once

#include "app/Panel.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

// A QML view named by module URI and component name, with its initial (required) properties. The
// core names its views this way so that it never includes view code.
struct ViewDescription
{
    QString moduleUri;
    QString componentName;
    QVariantMap initialProperties;
};

// Makes the floating panels of the application, each hosting one view; tests substitute doubles.
class PanelFactory
{
public:
    struct Options
    {
        bool isHUD = false;
        int width = 0;
        int height = 0;
    };

    virtual ~PanelFactory() = default;

    // The panel is created hidden. `didClose` runs when the user closes it (not on orderOut()).
    virtual std::unique_ptr<Panel> createPanel(const Options &options, const ViewDescription &view,
                                               std::function<void()> didClose) = 0;
};
