#!/usr/bin/env bash
# Runs a command inside a private test desktop: a session D-Bus, an Xvfb display with a window
# manager, a system tray, a notification server, the AT-SPI accessibility bus, a PulseAudio daemon
# with a speaker and a microphone, and a private HOME.
# Everything it starts ends with it.
set -euo pipefail

if [ -z "${CORVANE_TEST_SESSION:-}" ]; then
  export CORVANE_TEST_SESSION=1
  exec dbus-run-session -- "$0" "$@"
fi

session_dir=$(mktemp -d /tmp/corvane-test-session.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  pulseaudio --kill 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$session_dir" 2>/dev/null || true
}
trap cleanup EXIT

export HOME="$session_dir/home"
export XDG_RUNTIME_DIR="$session_dir/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# X display with a window manager (icewm starts headless quickly and grabs no keys we use).
for display_number in $(seq 90 140); do
  [ -e "/tmp/.X11-unix/X$display_number" ] || [ -e "/tmp/.X$display_number-lock" ] || break
done
export DISPLAY=":$display_number"
Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp >"$session_dir/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
# Its own tray is off: trayer is the tray, a client apart from the window manager.
mkdir -p "$session_dir/icewm"
echo "TaskBarEnableSystemTray=0" >"$session_dir/icewm/preferences"
ICEWM_PRIVCFG="$session_dir/icewm" icewm >"$session_dir/icewm.log" 2>&1 &
pids+=($!)
# A system tray for the tray icon (Xvfb has none of its own) and a notification server.
trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 24 >"$session_dir/trayer.log" 2>&1 &
pids+=($!)
# Notifications at the bottom right, above the task bar, as some desktops place them: at the top
# right they would lie over the tray window, and a click meant for the window would close them.
printf '[global]\norigin = bottom-right\noffset = 10x40\n' >"$session_dir/dunstrc"
dunst -config "$session_dir/dunstrc" >"$session_dir/dunst.log" 2>&1 &
pids+=($!)

# Accessibility: the AT-SPI bus with accessibility enabled, so that toolkits expose their trees.
if [ -x /usr/libexec/at-spi-bus-launcher ]; then
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$session_dir/atspi.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
    sleep 0.05
  done
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null 2>&1 || true
fi

# Audio: a speaker sink and a microphone source fed from a second sink.
pulseaudio --start --exit-idle-time=-1 --daemonize=yes >"$session_dir/pulse.log" 2>&1 || true
if pactl info >/dev/null 2>&1; then
  pactl load-module module-null-sink sink_name=spk >/dev/null
  pactl load-module module-null-sink sink_name=micfeed >/dev/null
  pactl load-module module-remap-source master=micfeed.monitor source_name=mic >/dev/null
  pactl set-default-sink spk
  pactl set-default-source mic
fi

# Secret Service for the keychain, unlocked with a throwaway password.
if command -v gnome-keyring-daemon >/dev/null; then
  eval "$(printf 'corvane-test' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
  export GNOME_KEYRING_CONTROL
fi

"$@"
