/*
 * Polls the accessibility tree every 100 ms and works the dialog's controls through their
 * accessible actions. Each look starts again from the desktop and keeps no nodes between ticks.
 * When a control is missing or an action needed to answer fails, look() returns with the timer
 * running, so the next tick retries. After the Share or Cancel action succeeds, the timer stops
 * and answeredChanged() is emitted.
 */
#include "ScreenShareDialog.h"

#include <atspi/atspi.h>

#include <QString>

#include <functional>
#include <memory>

#include <unistd.h>

namespace {

using Accessible = std::unique_ptr<AtspiAccessible, decltype(&g_object_unref)>;

// Takes over the caller's reference without adding one. Null is fine, since unique_ptr then never
// calls its deleter.
Accessible own(AtspiAccessible *accessible)
{
    return Accessible(accessible, &g_object_unref);
}

// Copies the text and frees the original; null becomes an empty string.
QString take(gchar *text)
{
    const QString result = QString::fromUtf8(text ? text : "");
    g_free(text);
    return result;
}

QString nameOf(AtspiAccessible *accessible)
{
    return take(atspi_accessible_get_name(accessible, nullptr));
}

// The first node below `root` (itself included) that `matches`, depth first.
Accessible find(AtspiAccessible *root, const std::function<bool(AtspiAccessible *)> &matches, int depth = 0)
{
    if (matches(root))
        return own(static_cast<AtspiAccessible *>(g_object_ref(root)));
    // Bounds the walk: a node at depth 17 is still tested, but its children are not visited.
    if (depth > 16)
        return own(nullptr);
    const int count = atspi_accessible_get_child_count(root, nullptr);
    for (int i = 0; i < count; ++i) {
        Accessible child = own(atspi_accessible_get_child_at_index(root, i, nullptr));
        if (!child)
            continue;
        // The child's own reference is released on leaving the loop body, while the match keeps
        // the one it holds.
        if (Accessible found = find(child.get(), matches, depth + 1))
            return found;
    }
    return own(nullptr);
}

bool hasRole(AtspiAccessible *accessible, AtspiRole role, const QString &name)
{
    return atspi_accessible_get_role(accessible, nullptr) == role && nameOf(accessible) == name;
}

bool isSensitive(AtspiAccessible *accessible)
{
    auto states = std::unique_ptr<AtspiStateSet, decltype(&g_object_unref)>(atspi_accessible_get_state_set(accessible), &g_object_unref);
    // A node whose states cannot be read counts as not sensitive, so it is not clicked.
    return states && atspi_state_set_contains(states.get(), ATSPI_STATE_SENSITIVE);
}

bool doFirstAction(AtspiAccessible *accessible)
{
    auto action = std::unique_ptr<AtspiAction, decltype(&g_object_unref)>(atspi_accessible_get_action_iface(accessible), &g_object_unref);
    // Fails for a node without an action interface as well as for an action that is refused.
    return action && atspi_action_do_action(action.get(), 0, nullptr);
}

} // namespace

ScreenShareDialog::ScreenShareDialog(Answer answer) : m_answer(answer)
{
    atspi_init();
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &ScreenShareDialog::look);
    m_timer.start();
}

void ScreenShareDialog::look()
{
    // This process is left out: it would be asked over the bus while it waits here for the answer.
    Accessible desktop = own(atspi_get_desktop(0));
    Accessible dialog = own(nullptr);
    const int applications = atspi_accessible_get_child_count(desktop.get(), nullptr);
    for (int i = 0; i < applications && !dialog; ++i) {
        Accessible application = own(atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
        // An application may vanish between the count and this call, which leaves null here.
        if (!application || atspi_accessible_get_process_id(application.get(), nullptr) == guint(getpid()))
            continue;
        dialog = find(application.get(), [](AtspiAccessible *node) { return hasRole(node, ATSPI_ROLE_FRAME, QStringLiteral("Screen Share")); });
    }
    if (!dialog)
        return;
    if (m_answer == Answer::cancel) {
        Accessible cancel = find(dialog.get(), [](AtspiAccessible *node) { return hasRole(node, ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("_Cancel Cancel")); });
        // The dialog may be found before its button is ready, so a failure waits for the next
        // tick.
        if (!cancel || !doFirstAction(cancel.get()))
            return;
    } else {
        Accessible tab = find(dialog.get(), [](AtspiAccessible *node) { return hasRole(node, ATSPI_ROLE_PAGE_TAB, QStringLiteral("Entire Screen")); });
        // The tab and its page share a name, so the role tells them apart.
        Accessible page = find(dialog.get(), [](AtspiAccessible *node) { return hasRole(node, ATSPI_ROLE_PANEL, QStringLiteral("Entire Screen")); });
        if (!tab || !page)
            return;
        // The result is not checked: the steps below decide whether this look succeeds, and a
        // retry activates the tab again.
        doFirstAction(tab.get());
        // The search starts at the page, so a list elsewhere in the dialog cannot be picked.
        Accessible list = find(page.get(), [](AtspiAccessible *node) { return atspi_accessible_get_role(node, nullptr) == ATSPI_ROLE_LIST; });
        if (!list)
            return;
        auto selection = std::unique_ptr<AtspiSelection, decltype(&g_object_unref)>(atspi_accessible_get_selection_iface(list.get()), &g_object_unref);
        // Index 0 is the first entry of the list.
        if (!selection || !atspi_selection_select_child(selection.get(), 0, nullptr))
            return;
        Accessible share = find(dialog.get(), [](AtspiAccessible *node) { return hasRole(node, ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("_Share Share")); });
        // The button turns sensitive once the selection has reached the dialog; the next look clicks it.
        if (!share || !isSensitive(share.get()) || !doFirstAction(share.get()))
            return;
    }
    // One dialog each: a closing dialog may still be in the tree at the next look.
    m_timer.stop();
    ++m_answered;
    emit answeredChanged();
}
