#include "platform/accessibility/linux/AtspiAccessibilityElement.h"

#include <atspi/atspi.h>

#include <QHash>

namespace {

// Runs an AT-SPI read; a failed read (an error, a time-out) yields none.
template <typename Read>
auto readOrNone(Read &&read) -> std::optional<decltype(read(std::declval<GError **>()))>
{
    GError *error = nullptr;
    auto result = read(&error);
    if (error) {
        g_error_free(error);
        return std::nullopt;
    }
    return result;
}

std::optional<QString> takeText(std::optional<gchar *> text)
{
    if (!text || !*text)
        return std::nullopt;
    QString result = QString::fromUtf8(*text);
    g_free(*text);
    return result;
}

template <typename Interface>
struct InterfaceReference
{
    explicit InterfaceReference(Interface *interface) : pointer(interface) {}
    ~InterfaceReference()
    {
        if (pointer)
            g_object_unref(pointer);
    }
    InterfaceReference(const InterfaceReference &) = delete;
    InterfaceReference &operator=(const InterfaceReference &) = delete;
    Interface *pointer;
};

// "push button" -> "AXPushButton", with the names other applications' roles are tested by.
QString roleName(AtspiRole role, const QString &atspiName)
{
    static const QHash<int, QString> knownRoles{
        {ATSPI_ROLE_LABEL, QStringLiteral("AXStaticText")},    {ATSPI_ROLE_STATIC, QStringLiteral("AXStaticText")},
        {ATSPI_ROLE_ENTRY, QStringLiteral("AXTextField")},     {ATSPI_ROLE_PASSWORD_TEXT, QStringLiteral("AXTextField")},
        {ATSPI_ROLE_TEXT, QStringLiteral("AXTextArea")},       {ATSPI_ROLE_FRAME, QStringLiteral("AXWindow")},
        {ATSPI_ROLE_WINDOW, QStringLiteral("AXWindow")},       {ATSPI_ROLE_DIALOG, QStringLiteral("AXWindow")},
        {ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("AXButton")},  {ATSPI_ROLE_APPLICATION, QStringLiteral("AXApplication")},
        {ATSPI_ROLE_DOCUMENT_WEB, QStringLiteral("AXWebArea")}, {ATSPI_ROLE_TOOL_BAR, QStringLiteral("AXToolbar")},
    };
    if (const auto known = knownRoles.constFind(int(role)); known != knownRoles.constEnd())
        return *known;
    QString result = QStringLiteral("AX");
    for (const QString &word : atspiName.split(u' ', Qt::SkipEmptyParts))
        result += word.left(1).toUpper() + word.mid(1);
    return result;
}

bool hasState(AtspiAccessible *accessible, AtspiStateType state)
{
    AtspiStateSet *states = atspi_accessible_get_state_set(accessible);
    if (!states)
        return false;
    const bool contains = atspi_state_set_contains(states, state);
    g_object_unref(states);
    return contains;
}

} // namespace

AtspiAccessibilityElement::AtspiAccessibilityElement(AtspiAccessible *accessible)
    : m_accessible(static_cast<AtspiAccessible *>(g_object_ref(accessible)))
{
}

AtspiAccessibilityElement::~AtspiAccessibilityElement()
{
    g_object_unref(m_accessible);
}

AccessibilityElement::Pointer AtspiAccessibilityElement::focusedWindow()
{
    const std::optional<QList<Pointer>> windows = children();
    if (!windows)
        return nullptr;
    Pointer showing;
    for (const Pointer &window : *windows) {
        AtspiAccessible *accessible = static_cast<AtspiAccessibilityElement &>(*window).m_accessible;
        if (hasState(accessible, ATSPI_STATE_ACTIVE))
            return window;
        if (!showing && hasState(accessible, ATSPI_STATE_SHOWING))
            showing = window;
    }
    return showing;
}

std::optional<QString> AtspiAccessibilityElement::title()
{
    return takeText(readOrNone([this](GError **error) { return atspi_accessible_get_name(m_accessible, error); }));
}

std::optional<QList<AccessibilityElement::Pointer>> AtspiAccessibilityElement::children()
{
    const std::optional<gint> count = readOrNone([this](GError **error) { return atspi_accessible_get_child_count(m_accessible, error); });
    if (!count || *count < 0)
        return std::nullopt;
    QList<Pointer> result;
    for (gint index = 0; index < *count; ++index) {
        const std::optional<AtspiAccessible *> child =
            readOrNone([this, index](GError **error) { return atspi_accessible_get_child_at_index(m_accessible, index, error); });
        if (!child)
            return std::nullopt;
        if (*child) {
            result.append(std::make_shared<AtspiAccessibilityElement>(*child));
            g_object_unref(*child);
        }
    }
    return result;
}

std::optional<QString> AtspiAccessibilityElement::elementDescription()
{
    // Toolkits put an element's label ("Address and search bar") in the AT-SPI name; the AT-SPI
    // description is a longer help text that few set.
    std::optional<QString> name = title();
    if (name && !name->isEmpty())
        return name;
    std::optional<QString> description =
        takeText(readOrNone([this](GError **error) { return atspi_accessible_get_description(m_accessible, error); }));
    return description ? description : name;
}

std::optional<QVariant> AtspiAccessibilityElement::value()
{
    if (const InterfaceReference text(atspi_accessible_get_text_iface(m_accessible)); text.pointer) {
        const std::optional<gint> length = readOrNone([&](GError **error) { return atspi_text_get_character_count(text.pointer, error); });
        if (!length)
            return std::nullopt;
        const std::optional<QString> content =
            takeText(readOrNone([&](GError **error) { return atspi_text_get_text(text.pointer, 0, *length, error); }));
        return content ? std::optional<QVariant>(*content) : std::nullopt;
    }
    if (const InterfaceReference number(atspi_accessible_get_value_iface(m_accessible)); number.pointer) {
        const std::optional<gdouble> current = readOrNone([&](GError **error) { return atspi_value_get_current_value(number.pointer, error); });
        return current ? std::optional<QVariant>(*current) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> AtspiAccessibilityElement::role()
{
    const std::optional<AtspiRole> role = readOrNone([this](GError **error) { return atspi_accessible_get_role(m_accessible, error); });
    if (!role || *role == ATSPI_ROLE_INVALID)
        return std::nullopt;
    const QString atspiName = takeText(readOrNone([this](GError **error) { return atspi_accessible_get_role_name(m_accessible, error); }))
                                  .value_or(QString());
    return roleName(*role, atspiName);
}

std::optional<QString> AtspiAccessibilityElement::document()
{
    const InterfaceReference document(atspi_accessible_get_document_iface(m_accessible));
    if (!document.pointer)
        return std::nullopt;
    for (const char *attribute : {"DocURL", "URI"}) {
        const std::optional<QString> value = takeText(readOrNone([&](GError **error) {
            return atspi_document_get_document_attribute_value(document.pointer, const_cast<gchar *>(attribute), error);
        }));
        if (value && !value->isEmpty())
            return value;
    }
    return std::nullopt;
}

QString AtspiAccessibilityElement::debugDescription()
{
    const std::optional<QString> name = title();
    const std::optional<QString> role = this->role();
    const std::optional<guint> pid = readOrNone([this](GError **error) { return atspi_accessible_get_process_id(m_accessible, error); });
    return QStringLiteral("AtspiAccessibilityElement(role: %1, name: \"%2\", pid: %3)")
        .arg(role.value_or(QStringLiteral("unknown")), name.value_or(QString()), pid ? QString::number(*pid) : QStringLiteral("unknown"));
}
