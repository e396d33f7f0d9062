# Sourced by scripts/test-session.sh: a headless KWin Wayland compositor with XWayland, KDE's
# desktop portal (GlobalShortcuts, ScreenCast), trayer on XWayland as the system tray and dunst for
# notifications. Appends what it starts to pids; session_dir is the session's folder.

export XDG_SESSION_TYPE=wayland
# The portal picks KDE's backend by XDG_CURRENT_DESKTOP. The session's programs go without it: with
# it xdg-open hands links to KDE's file manager, which this desktop lacks.
kde_desktop=(env XDG_CURRENT_DESKTOP=KDE)
# Mesa keeps its shader cache here rather than under the real home.
export XDG_CACHE_HOME="$session_dir/cache"
mkdir -p "$XDG_CACHE_HOME"

# The packaged binary carries a file capability that a container refuses to execute: a plain copy
# has none.
cp /usr/bin/kwin_wayland "$session_dir/kwin_wayland"
# KWin runs the session script with DISPLAY and WAYLAND_DISPLAY set; the script hands them over and
# waits, so that the rest of this session runs outside KWin and ends KWin with it.
cat >"$session_dir/kwin-session.sh" <<SESSION
#!/bin/sh
{ echo "export DISPLAY='\$DISPLAY'"; echo "export WAYLAND_DISPLAY='\$WAYLAND_DISPLAY'"; echo "export XAUTHORITY='\${XAUTHORITY:-}'"; } >"$session_dir/kwin-env.tmp"
echo "kwin_session_pid=\$\$" >>"$session_dir/kwin-env.tmp"
mv "$session_dir/kwin-env.tmp" "$session_dir/kwin-env"
exec sleep infinity
SESSION
chmod +x "$session_dir/kwin-session.sh"
"$session_dir/kwin_wayland" --virtual --xwayland --width 1280 --height 720 --socket "corvane-kde-$$" --no-lockscreen \
  --exit-with-session "$session_dir/kwin-session.sh" >"$session_dir/kwin.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do [ -e "$session_dir/kwin-env" ] && break; sleep 0.05; done
# shellcheck source=/dev/null
source "$session_dir/kwin-env"
[ -n "$XAUTHORITY" ] || unset XAUTHORITY
# shellcheck disable=SC2154
pids+=("$kwin_session_pid")
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
# KWin serves KDE's global accelerators; the portal must find KWin's, not start a daemon of its own.
for _ in $(seq 100); do
  dbus-send --session --print-reply --dest=org.kde.kglobalaccel /kglobalaccel org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1 && break
  sleep 0.05
done
dbus-update-activation-environment DISPLAY WAYLAND_DISPLAY XDG_SESSION_TYPE XDG_CURRENT_DESKTOP=KDE XDG_RUNTIME_DIR HOME >/dev/null 2>&1 || true

# The portal's KDE backend (a Qt program on Wayland) and the portal itself.
"${kde_desktop[@]}" QT_QPA_PLATFORM=wayland /usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde >"$session_dir/portal-kde.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do
  dbus-send --session --print-reply --dest=org.freedesktop.impl.portal.desktop.kde /org/freedesktop/portal/desktop \
    org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1 && break
  sleep 0.05
done
"${kde_desktop[@]}" /usr/libexec/xdg-desktop-portal -r >"$session_dir/portal.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do
  dbus-send --session --print-reply --dest=org.freedesktop.portal.Desktop /org/freedesktop/portal/desktop \
    org.freedesktop.DBus.Properties.Get string:org.freedesktop.portal.GlobalShortcuts string:version >/dev/null 2>&1 && break
  sleep 0.05
done

# Without plasmashell nothing hosts a StatusNotifierItem: trayer on XWayland is the tray.
trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 24 >"$session_dir/trayer.log" 2>&1 &
pids+=($!)
printf '[global]\norigin = bottom-right\noffset = 10x40\n' >"$session_dir/dunstrc"
dunst -config "$session_dir/dunstrc" >"$session_dir/dunst.log" 2>&1 &
pids+=($!)

# The portal names an unsandboxed program by its systemd user scope (app-<application id>-<n>.scope),
# which the desktop's launcher makes when the program starts from its desktop entry; without one its
# application id is empty and KDE binds none of its shortcuts. The rest of this session runs in such
# a scope, named in the cgroup tree as systemd would name it.
corvane_scope="user.slice/user-$(id -u).slice/user@$(id -u).service/app.slice/app-app.corvane.Corvane-testsession.scope"
for hierarchy in systemd unified; do
  if [ -w "/sys/fs/cgroup/$hierarchy" ]; then
    mkdir -p "/sys/fs/cgroup/$hierarchy/$corvane_scope" 2>/dev/null \
      && echo $$ >"/sys/fs/cgroup/$hierarchy/$corvane_scope/cgroup.procs" 2>/dev/null || true
  fi
done
# Tests that need the application id skip where no scope could be made.
grep -q "app-app.corvane.Corvane-" /proc/self/cgroup || export CORVANE_TEST_NO_APPLICATION_SCOPE=1
