/*
 * Finds one process's application on the AT-SPI desktop and walks its windows to tell the names,
 * texts and places of what they show. Each query fetches the application anew through
 * application(), passes visitWindows a visitor that collects into local variables, and drops its
 * reference at the end, so no element is kept between queries. A visitor ends the walk by
 * returning true. Beside the queries, a listener set up in the constructor turns AT-SPI events
 * into changed(), the cue for a caller to ask again.
 */
#include "AccessibleUi.h"

#include <atspi/atspi.h>

#include <QRegularExpression>

#include <functional>

namespace {

// The deepest level that visit reads, with a window at 0. It bounds the recursion should a tree
// lead back into itself.
constexpr int maximumDepth = 64;

// Takes over both arguments: the error is freed here, or the text is copied and freed. The error
// pointer comes by value, so a caller that goes on to another call has to null its own copy first.
// A null text gives an empty string.
QString takeString(gchar *text, GError *error)
{
    if (error) {
        g_error_free(error);
        return {};
    }
    QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

// An element that hands out no state set counts as not showing, which makes visit leave out its
// whole subtree.
bool isShowing(AtspiAccessible *element)
{
    AtspiStateSet *states = atspi_accessible_get_state_set(element);
    const bool showing = states && atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
    if (states)
        g_object_unref(states);
    return showing;
}

QString textOf(AtspiAccessible *element)
{
    AtspiText *text = atspi_accessible_get_text_iface(element);
    if (!text)
        return {};
    GError *error = nullptr;
    // The range from 0 to -1 is the whole text.
    QString result = takeString(atspi_text_get_text(text, 0, -1, &error), error);
    g_object_unref(text);
    return result;
}

// Where the toolkit has the element on the screen; none when it has no place or no size.
std::optional<QRect> extentsOf(AtspiAccessible *element)
{
    AtspiComponent *component = atspi_accessible_get_component_iface(element);
    if (!component)
        return std::nullopt;
    GError *error = nullptr;
    AtspiRect *extents = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
    g_object_unref(component);
    if (error) {
        g_error_free(error);
        return std::nullopt;
    }
    const QRect rect(extents->x, extents->y, extents->width, extents->height);
    g_free(extents);
    // A zero or negative width or height leaves nothing to click, so it counts as no place.
    if (rect.isEmpty())
        return std::nullopt;
    return rect;
}

std::optional<AccessibleUi::Place> placeOf(AtspiAccessible *element, AtspiAccessible *window)
{
    // Both in the toolkit's screen coordinates, however late: their difference holds.
    const std::optional<QRect> onScreen = extentsOf(element);
    const std::optional<QRect> windowRect = extentsOf(window);
    if (!onScreen || !windowRect)
        return std::nullopt;
    // An element at 130,250 in a window at 100,200 gets 30,50; its own size stays as it is.
    return AccessibleUi::Place{onScreen->translated(-windowRect->topLeft()), windowRect->size()};
}

// Visits the showing elements depth first until visit returns true.
bool visit(AtspiAccessible *element, int depth, const std::function<bool(AtspiAccessible *)> &visitor)
{
    // A hidden element hides its descendants too: they are not asked, even if one claims to be
    // showing.
    if (depth > maximumDepth || !isShowing(element))
        return false;
    if (visitor(element))
        return true;
    GError *error = nullptr;
    const gint count = atspi_accessible_get_child_count(element, &error);
    if (error) {
        g_error_free(error);
        // A failed count ends only this subtree; false lets the walk go on with the siblings.
        return false;
    }
    for (gint index = 0; index < count; ++index) {
        AtspiAccessible *child = atspi_accessible_get_child_at_index(element, index, &error);
        if (error) {
            g_error_free(error);
            // GLib wants a null error before the next call. The child that failed is skipped,
            // since the tree may change while it is read.
            error = nullptr;
        }
        if (!child)
            continue;
        const bool done = visit(child, depth + 1, visitor);
        // The visitor only borrows the element: one that wants to keep it must take a reference of
        // its own.
        g_object_unref(child);
        if (done)
            return true;
    }
    return false;
}

// Windows are children of the application, which is not "showing" itself.
using Visitor = std::function<bool(AtspiAccessible *element, AtspiAccessible *window)>;

bool visitWindows(AtspiAccessible *application, const Visitor &visitor)
{
    GError *error = nullptr;
    const gint count = atspi_accessible_get_child_count(application, &error);
    if (error) {
        g_error_free(error);
        return false;
    }
    for (gint index = 0; index < count; ++index) {
        AtspiAccessible *window = atspi_accessible_get_child_at_index(application, index, &error);
        if (error) {
            g_error_free(error);
            error = nullptr;
        }
        if (!window)
            continue;
        // The window is itself the first element visited, so its title can match a name. It is
        // passed along because placeOf measures against it.
        const bool done = visit(window, 0, [&](AtspiAccessible *element) { return visitor(element, window); });
        g_object_unref(window);
        if (done)
            return true;
    }
    return false;
}

} // namespace

AccessibleUi::AccessibleUi(qint64 processId, QObject *parent)
    : QObject(parent), m_processId(processId)
{
    // Must come before the other AT-SPI calls, here and in the queries.
    atspi_init();
    // Events arrive through the GLib main context, which Qt's event loop runs.
    m_listener = atspi_event_listener_new(
        [](AtspiEvent *event, void *self) {
            emit static_cast<AccessibleUi *>(self)->changed();
            // The callback owns the event it is given and has to free it.
            g_boxed_free(ATSPI_TYPE_EVENT, event);
        },
        this, nullptr);
    for (const char *type : {"object:children-changed", "object:property-change", "object:text-changed", "object:state-changed",
                             "window:"}) {
        GError *error = nullptr;
        atspi_event_listener_register(m_listener, type, &error);
        // A type that fails to register is passed over: the queries still work, but its events no
        // longer cause changed().
        if (error)
            g_error_free(error);
    }
}

AccessibleUi::~AccessibleUi()
{
    // The same types as in the constructor; a type added there has to be added here as well.
    for (const char *type : {"object:children-changed", "object:property-change", "object:text-changed", "object:state-changed",
                             "window:"})
        atspi_event_listener_deregister(m_listener, type, nullptr);
    g_object_unref(m_listener);
}

// Returns a reference that the caller must release, or null when no application on the desktop has
// the process id, as before the program has registered.
AtspiAccessible *AccessibleUi::application() const
{
    AtspiAccessible *desktop = atspi_get_desktop(0);
    if (!desktop)
        return nullptr;
    AtspiAccessible *found = nullptr;
    GError *error = nullptr;
    const gint count = atspi_accessible_get_child_count(desktop, &error);
    for (gint index = 0; !error && index < count && !found; ++index) {
        AtspiAccessible *candidate = atspi_accessible_get_child_at_index(desktop, index, &error);
        if (!candidate)
            continue;
        // Kept apart from the loop's error, which ends the search: an application that cannot tell
        // its process id is merely passed over.
        GError *pidError = nullptr;
        const guint pid = atspi_accessible_get_process_id(candidate, &pidError);
        if (pidError)
            g_error_free(pidError);
        else if (qint64(pid) == m_processId)
            found = candidate;
        // Every candidate but the one found is released here.
        if (found != candidate)
            g_object_unref(candidate);
    }
    if (error)
        g_error_free(error);
    g_object_unref(desktop);
    if (found)
        atspi_accessible_clear_cache(found); // the windows change between reads
    return found;
}

std::optional<AccessibleUi::Place> AccessibleUi::find(const QString &name, const QString &roleName) const
{
    const QList<Place> found = matching([&](const QString &candidate) { return candidate == name; }, roleName, false);
    if (found.isEmpty())
        return std::nullopt;
    return found.constFirst();
}

std::optional<AccessibleUi::Place> AccessibleUi::find(const QRegularExpression &name, const QString &roleName) const
{
    // The pattern may match anywhere in the name: "Run" also finds "Run again", while "^Run$" does
    // not.
    const QList<Place> found = matching([&](const QString &candidate) { return name.match(candidate).hasMatch(); }, roleName, false);
    if (found.isEmpty())
        return std::nullopt;
    return found.constFirst();
}

std::optional<AccessibleUi::Place> AccessibleUi::findAfter(const QRegularExpression &anchorName, const QString &roleName) const
{
    AtspiAccessible *root = application();
    if (!root)
        return std::nullopt;
    // Stays set from one window to the next, so the element found may be in a later window than
    // the anchor. With button A, the anchor and button B in tree order, B is found.
    bool anchorSeen = false;
    std::optional<Place> found;
    visitWindows(root, [&](AtspiAccessible *element, AtspiAccessible *window) {
        GError *error = nullptr;
        if (!anchorSeen) {
            anchorSeen = anchorName.match(takeString(atspi_accessible_get_name(element, &error), error)).hasMatch();
            // The anchor is never the result itself, even if it has the wanted role.
            return false;
        }
        if (takeString(atspi_accessible_get_role_name(element, &error), error) != roleName)
            return false;
        found = placeOf(element, window);
        // An element of the role without a place is passed over, and the next one is tried.
        return found.has_value();
    });
    g_object_unref(root);
    return found;
}

QList<AccessibleUi::Place> AccessibleUi::findAll(const QString &name, const QString &roleName) const
{
    return matching([&](const QString &candidate) { return candidate == name; }, roleName, true);
}

// The common walk of both find overloads and findAll. The name is tested first, so the role is
// read only for elements that pass.
QList<AccessibleUi::Place> AccessibleUi::matching(const std::function<bool(const QString &)> &isNamed, const QString &roleName,
                                                   bool all) const
{
    AtspiAccessible *root = application();
    if (!root)
        return {};
    QList<Place> found;
    visitWindows(root, [&](AtspiAccessible *element, AtspiAccessible *window) {
        GError *error = nullptr;
        if (!isNamed(takeString(atspi_accessible_get_name(element, &error), error)))
            return false;
        if (!roleName.isEmpty()) {
            error = nullptr;
            if (takeString(atspi_accessible_get_role_name(element, &error), error) != roleName)
                return false;
        }
        if (const std::optional<Place> place = placeOf(element, window))
            found.append(*place);
        // Tests the list, not the match: if the first of two "Copy" buttons has no size, the walk
        // goes on and the second is returned.
        return !all && !found.isEmpty();
    });
    g_object_unref(root);
    return found;
}

QStringList AccessibleUi::texts() const
{
    AtspiAccessible *root = application();
    if (!root)
        return {};
    QStringList result;
    visitWindows(root, [&](AtspiAccessible *element, AtspiAccessible *) {
        GError *error = nullptr;
        const QString name = takeString(atspi_accessible_get_name(element, &error), error);
        if (!name.isEmpty())
            result.append(name);
        const QString text = textOf(element);
        // Many elements give the same string as name and text; a label "OK" is listed once. Unlike
        // in matching, elements without a place count too.
        if (!text.isEmpty() && text != name)
            result.append(text);
        return false;
    });
    g_object_unref(root);
    return result;
}

QStringList AccessibleUi::describe() const
{
    AtspiAccessible *root = application();
    if (!root)
        return {};
    QStringList result;
    visitWindows(root, [&](AtspiAccessible *element, AtspiAccessible *window) {
        GError *error = nullptr;
        const QString role = takeString(atspi_accessible_get_role_name(element, &error), error);
        error = nullptr;
        const QString name = takeString(atspi_accessible_get_name(element, &error), error);
        const std::optional<Place> place = placeOf(element, window);
        // A button at 30,50 without text reads "push button OK  30,50 in 400x300", with two spaces
        // where the text would be. Long texts are cut to 40 characters, and without a place the
        // line ends after the text.
        result.append(role + u' ' + name + u' ' + textOf(element).left(40) + u' '
                      + (place ? QStringLiteral("%1,%2 in %3x%4").arg(place->inWindow.x()).arg(place->inWindow.y())
                                     .arg(place->windowSize.width()).arg(place->windowSize.height())
                               : QString()));
        return false;
    });
    g_object_unref(root);
    return result;
}
