#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

// One node of another application's accessibility tree. Every read is a synchronous call into that
// application, bounded by a short messaging time-out; a read that fails, times out or finds nothing
// yields none.
class AccessibilityElement
{
public:
    using Pointer = std::shared_ptr<AccessibilityElement>;

    virtual ~AccessibilityElement() = default;

    // On an application element: the window that has the focus.
    virtual Pointer focusedWindow() = 0;
    virtual std::optional<QString> title() = 0;
    virtual std::optional<QList<Pointer>> children() = 0;
    // The element's label, what it says it is ("Address and search bar").
    virtual std::optional<QString> elementDescription() = 0;
    // A text for text fields; a number for sliders and the like.
    virtual std::optional<QVariant> value() = 0;
    // Named as "AXStaticText", "AXTextField", "AXWindow", ...
    virtual std::optional<QString> role() = 0;
    // The URL or path of the document the element shows.
    virtual std::optional<QString> document() = 0;

    // For logs.
    virtual QString debugDescription() = 0;
};
