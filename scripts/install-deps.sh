#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Corvane needs.
# Non-interactive and idempotent: packages already present are left as they are.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git clang libclang-rt-14-dev libbenchmark-dev
  # Qt, coroutines, keychain, Markdown
  qt6-base-dev qt6-base-dev-tools qt6-httpserver-dev qt6-websockets-dev qcoro-qt6-dev qtkeychain-qt6-dev
  libcmark-gfm-dev libcmark-gfm-extensions-dev libicu-dev
  # Qt Quick for the views, with the QML modules they use and qmllint
  qt6-declarative-dev qt6-declarative-dev-tools qml6-module-qtqml qml6-module-qtqml-workerscript
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts qml6-module-qtquick-window
  qml6-module-qtquick-templates qml6-module-qtquick-dialogs
  # the SVG image plugin that draws the chat panel's bundled symbols
  libqt6svg6 qt6-svg-dev
  # media
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev ffmpeg
  # X11
  libxcb1-dev libxcb-shm0-dev libxcb-composite0-dev libxcb-damage0-dev libxcb-randr0-dev libxcb-xfixes0-dev libxcb-ewmh-dev
  libxcb-keysyms1-dev libxcb-xtest0-dev libxcb-res0-dev libxcb-image0-dev libx11-xcb-dev
  # Wayland sessions: the ScreenCast portal's PipeWire stream, and the headless GNOME test desktop
  # (mutter with XWayland, PipeWire and WirePlumber, the desktop portal with its GNOME backend) on
  # which Qt runs its wayland plugin
  libpipewire-0.3-dev mutter xwayland pipewire wireplumber xdg-desktop-portal xdg-desktop-portal-gnome qt6-wayland
  # audio, speech, accessibility
  libpulse-dev pulseaudio pulseaudio-utils libpocketsphinx-dev pocketsphinx-en-us libatspi2.0-dev at-spi2-core
  # the test desktop: X server, window manager, tray host, session bus, secret service, notifications, voices
  xvfb icewm trayer dbus dbus-x11 gnome-keyring libsecret-tools dunst flite xdotool x11-utils
  # the KDE Plasma test desktop: headless KWin with XWayland, the desktop portal with KDE's backend
  # (a Qt 5 program on Wayland), Qt 6's Wayland plugin for the views where no XWayland runs
  kwin-wayland xwayland xdg-desktop-portal xdg-desktop-portal-kde qtwayland5 qt6-wayland
  # GNOME's keyboard-settings schemas and gsettings, for the custom keyboard shortcut offer
  gnome-settings-daemon-common libglib2.0-bin
  # run.sh: registering the corvane:// handler (xdg-mime) and editing the settings file (python3)
  xdg-utils python3
  # package.sh: the Debian package's dependencies (dpkg-shlibdeps) and its checks
  dpkg-dev lintian appstream desktop-file-utils
  # real browsers for the current-activity tests
  chromium firefox-esr
  # fonts so that offscreen widgets render text
  fonts-dejavu-core
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
