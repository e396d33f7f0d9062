#pragma once

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QVariantMap>

#include <memory>
#include <optional>

// Creates a view of one of the application's QML modules with its initial properties inside a
// shown window, so that QTest can type and click into it. The window has the given size, or
// follows the view's implicit size when none is given.
class ViewHarness
{
public:
    explicit ViewHarness(const QString &moduleUri, std::optional<QSize> windowSize = std::nullopt);
    ~ViewHarness();

    // Null (and errors() says why) when the component cannot be made.
    QQuickItem *create(const QString &componentName, const QVariantMap &properties = {});
    QQuickWindow *window() const { return m_window.get(); }
    QQmlEngine &engine() { return m_engine; }
    QString errors() const { return m_errors; }

private:
    void followImplicitSize();

    QString m_moduleUri;
    std::optional<QSize> m_windowSize;
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQuickItem> m_item;
    QString m_errors;
};
