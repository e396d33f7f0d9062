# Sourced by scripts/test-session.sh: a headless GNOME Wayland desktop. mutter with one virtual
# monitor and XWayland, PipeWire with WirePlumber, and the desktop portal with its GNOME backend
# (ScreenCast and its dialog). Appends what it starts to pids; session_dir is the session's folder.
# CORVANE_TEST_SCREEN_SIZE gives the virtual monitor's size (default 1280x720).

export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME GSETTINGS_BACKEND=memory
export XDG_CACHE_HOME="$session_dir/cache" MESA_SHADER_CACHE_DIR="$session_dir/cache/mesa"
# The private runtime folder holds the sockets, so the display's name never meets another session's.
export WAYLAND_DISPLAY=wayland-corvane
unset DISPLAY
mutter --wayland --headless --wayland-display="$WAYLAND_DISPLAY" --virtual-monitor "${CORVANE_TEST_SCREEN_SIZE:-1280x720}" \
  >"$session_dir/mutter.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do
  [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && gdbus introspect --session --dest org.gnome.Mutter.ScreenCast \
    --object-path /org/gnome/Mutter/ScreenCast >/dev/null 2>&1 && break
  sleep 0.05
done
# XWayland beside it, for X11 clients; mutter writes its display and authority into the log.
for _ in $(seq 100); do
  xwayland_display=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$session_dir/mutter.log" | head -1)
  [ -n "$xwayland_display" ] && break
  sleep 0.05
done
if [ -n "${xwayland_display:-}" ]; then
  export DISPLAY=$xwayland_display
  xauthority=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -1)
  [ -n "$xauthority" ] && export XAUTHORITY=$xauthority
fi

pipewire >"$session_dir/pipewire.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break; sleep 0.05; done
wireplumber >"$session_dir/wireplumber.log" 2>&1 &
pids+=($!)

# The portals find the session through the bus's activation environment.
dbus-update-activation-environment WAYLAND_DISPLAY XDG_SESSION_TYPE XDG_CURRENT_DESKTOP GSETTINGS_BACKEND \
  XDG_RUNTIME_DIR XDG_CACHE_HOME HOME ${DISPLAY:+DISPLAY} ${XAUTHORITY:+XAUTHORITY}
# Each waits for the last to own its name: the portal would otherwise start a second backend.
has_name() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner \
    "string:$1" 2>/dev/null | grep -q 'boolean true'
}
/usr/libexec/xdg-desktop-portal-gnome >"$session_dir/portal-gnome.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do has_name org.freedesktop.impl.portal.desktop.gnome && break; sleep 0.05; done
# Debian 12's portal (1.16) falls back to any installed backend for what GNOME's lacks: KDE's
# would offer GlobalShortcuts here without a KDE session to bind them. A GNOME 43 desktop has none
# of KDE's, so the portal reads every backend but that one.
mkdir -p "$session_dir/portals"
for portal in /usr/share/xdg-desktop-portal/portals/*.portal; do
  [ "$(basename "$portal")" = kde.portal ] || cp "$portal" "$session_dir/portals/"
done
XDG_DESKTOP_PORTAL_DIR="$session_dir/portals" /usr/libexec/xdg-desktop-portal -r >"$session_dir/portal.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do has_name org.freedesktop.portal.Desktop && break; sleep 0.05; done
# The notification server, as on the X11 desktop.
dunst >"$session_dir/dunst.log" 2>&1 &
pids+=($!)
