#!/usr/bin/env bash
# Runs a command inside a private test desktop: a session D-Bus, a desktop (x11: an Xvfb display
# with a window manager, a system tray and a notification server; kde: headless KWin on Wayland
# with XWayland and KDE's desktop portal; scripts/session/ has one file per desktop), the AT-SPI accessibility bus, a PulseAudio daemon with a speaker and a
# microphone, and a private HOME.
#   scripts/test-session.sh [x11|gnome|kde] COMMAND...
# Everything it starts ends with it.
set -euo pipefail

# The desktop to start: x11 (the default) or one named as the first argument.
desktop=x11
case "${1:-}" in
  x11 | gnome | kde) desktop=$1; shift ;;
esac

if [ -z "${CORVANE_TEST_SESSION:-}" ]; then
  export CORVANE_TEST_SESSION=1
  exec dbus-run-session -- "$0" "$desktop" "$@"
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

# Secret Service for the keychain, unlocked with a throwaway password. Before the desktop: its
# portal asks for the Secret Service on start, and the bus would activate a locked keyring of its
# own, which then prompts for a password on every store.
if command -v gnome-keyring-daemon >/dev/null; then
  eval "$(printf 'corvane-test' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
  export GNOME_KEYRING_CONTROL
fi

# The desktop itself: its display server, window manager, tray host and notification server.
# shellcheck source=/dev/null
source "$(dirname "$0")/session/$desktop.sh"

# Accessibility: the AT-SPI bus with accessibility enabled, so that toolkits expose their trees.
# A desktop's services may have started it already (on D-Bus activation): a second launcher would
# point X clients at a bus of its own.
a11y_running() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner \
    string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true'
}
if [ -x /usr/libexec/at-spi-bus-launcher ]; then
  if ! a11y_running; then
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$session_dir/atspi.log" 2>&1 &
    pids+=($!)
  fi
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


"$@"
