/*
 * Stores custom keyboard shortcuts in GNOME's settings through GSettings. A shortcut takes two
 * steps: its name, command and binding are written at a path of its own, then that path is added
 * to the shared list. Both steps depend on installed schemas, which are looked up first.
 */
#include "platform/desktop/linux/GnomeCustomKeybindings.h"

// GIO names a structure member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <QRegularExpression>

namespace {

constexpr const char *mediaKeysSchema = "org.gnome.settings-daemon.plugins.media-keys";
constexpr const char *customKeybindingSchema = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";

// GSettings aborts the whole process when it is created for a schema that is not installed, so
// this check must come before g_settings_new() and g_settings_new_with_path().
bool hasSchema(const char *id)
{
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    if (!source)
        return false;
    // TRUE also searches the parent sources, such as the system-wide directories behind a user's
    // own.
    GSettingsSchema *schema = g_settings_schema_source_lookup(source, id, TRUE);
    if (!schema)
        return false;
    g_settings_schema_unref(schema);
    return true;
}

} // namespace

bool GnomeCustomKeybindings::isAvailable()
{
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':');
    return desktops.contains(QLatin1String("GNOME"), Qt::CaseInsensitive) && hasSchema(mediaKeysSchema)
           && hasSchema(customKeybindingSchema);
}

QString GnomeCustomKeybindings::pathOf(const QString &id)
{
    return QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/") + id + u'/';
}

bool GnomeCustomKeybindings::set(const QString &id, const QString &name, const QString &command, const QString &binding)
{
    // The id becomes one element of a settings path, where an empty id would put two slashes in a
    // row and a slash would add a level.
    static const QRegularExpression pathElement(QStringLiteral("^[A-Za-z0-9-]+$"));
    if (!pathElement.match(id).hasMatch() || !hasSchema(mediaKeysSchema) || !hasSchema(customKeybindingSchema))
        return false;
    const QByteArray path = pathOf(id).toUtf8();
    GSettings *keybinding = g_settings_new_with_path(customKeybindingSchema, path.constData());
    // Stops at the first key that cannot be written. The path is then not added to the list below.
    const bool written = g_settings_set_string(keybinding, "name", name.toUtf8().constData())
                         && g_settings_set_string(keybinding, "command", command.toUtf8().constData())
                         && g_settings_set_string(keybinding, "binding", binding.toUtf8().constData());
    g_object_unref(keybinding);
    if (!written)
        return false;

    GSettings *mediaKeys = g_settings_new(mediaKeysSchema);
    gchar **listed = g_settings_get_strv(mediaKeys, "custom-keybindings");
    bool present = false;
    // The array only borrows its strings: the existing entries belong to `listed`, the new one to
    // `path`. Both must outlive the g_settings_set_strv() call.
    GPtrArray *paths = g_ptr_array_new();
    for (gchar **entry = listed; *entry; ++entry) {
        present = present || g_strcmp0(*entry, path.constData()) == 0;
        g_ptr_array_add(paths, *entry);
    }
    if (!present)
        g_ptr_array_add(paths, const_cast<char *>(path.constData()));
    // g_settings_set_strv() finds the end of the list by this null.
    g_ptr_array_add(paths, nullptr);
    // A path already listed leaves the list unwritten, so setting the same id again updates its
    // values without a duplicate.
    const bool listedNow = present || g_settings_set_strv(mediaKeys, "custom-keybindings", reinterpret_cast<const gchar *const *>(paths->pdata));
    // TRUE frees the pointer array but not the strings in it, as it was made without a free
    // function; g_strfreev() then releases the listed ones once.
    g_ptr_array_free(paths, TRUE);
    g_strfreev(listed);
    // GSettings writes are asynchronous. This waits until they are handed over, or a process that
    // exits soon afterwards could lose them.
    g_settings_sync();
    g_object_unref(mediaKeys);
    return listedNow;
}
