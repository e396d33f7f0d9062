#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QRegularExpression;

typedef struct _AtspiAccessible AtspiAccessible;

// What another process's windows show, read over AT-SPI the way a screen reader reads it: the
// elements' names and texts and where they are on the screen, so that a test can click them with
// the pointer as a user would. Only showing elements count.
class AccessibleUi : public QObject
{
    Q_OBJECT

public:
    explicit AccessibleUi(qint64 processId, QObject *parent = nullptr);
    ~AccessibleUi() override;

    // Where an element is: its rectangle in its top-level window, and that window's size, which
    // tells the window apart on the X display. (The toolkit's own idea of where a window is on
    // the screen can lag behind the window manager's placement, so screen places are not used.)
    struct Place
    {
        QRect inWindow;
        QSize windowSize;
    };

    // The first showing element named exactly so; none when there is none yet.
    std::optional<Place> find(const QString &name, const QString &roleName = {}) const;
    std::optional<Place> find(const QRegularExpression &name, const QString &roleName) const;
    // The first showing element of that role after the first one whose name matches: for buttons
    // that show only an icon, found by the label beside them.
    std::optional<Place> findAfter(const QRegularExpression &anchorName, const QString &roleName) const;
    // Every showing element named so, in tree order.
    QList<Place> findAll(const QString &name, const QString &roleName = {}) const;
    // The names and texts of every showing element, in tree order.
    QStringList texts() const;
    // Role, name, text and place of every showing element, for failure messages.
    QStringList describe() const;

signals:
    // Something in some application's tree changed: a window, children, a name, a text, a state.
    void changed();

private:
    AtspiAccessible *application() const;
    // The showing elements whose name passes isNamed, of that role (any when empty): the first or all.
    QList<Place> matching(const std::function<bool(const QString &)> &isNamed, const QString &roleName, bool all) const;

    qint64 m_processId;
    struct _AtspiEventListener *m_listener = nullptr;
};
