#!/usr/bin/env bash
# Builds Corvane, installs it into a user prefix, registers it as the handler of corvane:// links and
# starts the installed program. Arguments are passed to Corvane.
#   CORVANE_PREFIX   where to install (default ~/.local)
# With no server host configured (a first run), the local development backend serves on
# 127.0.0.1:3000 and its address is stored under CorvaneServerHost, as the settings' "Localhost API"
# switch does; a configured host is left alone. The backend started here ends with Corvane.
set -euo pipefail
cd "$(dirname "$0")/.."

prefix="${CORVANE_PREFIX:-$HOME/.local}"
development_host="http://127.0.0.1:3000"

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX="$prefix"
# What the install puts into the prefix.
cmake --build build --parallel "$(nproc)" --target corvane corvane-devserver corvane-screenshot
cmake --install build

app_id=$(sed -n 's/^CORVANE_APPLICATION_ID:STRING=//p' build/CMakeCache.txt)
applications="$prefix/share/applications"
update-desktop-database "$applications" 2>/dev/null || true
xdg-mime default "$app_id.desktop" x-scheme-handler/corvane
case ":${XDG_DATA_DIRS:-/usr/local/share:/usr/share}:${XDG_DATA_HOME:-$HOME/.local/share}:" in
  *":$prefix/share:"*) ;;
  *) echo "note: $prefix/share is not in XDG_DATA_DIRS; links open Corvane only once it is" >&2 ;;
esac

# Corvane's user defaults (QSettings, INI format, named after the application id).
settings="${XDG_CONFIG_HOME:-$HOME/.config}/$app_id.conf"
server_host=$(python3 - "$settings" <<'PY'
import configparser, sys
settings = configparser.RawConfigParser()
settings.optionxform = str
settings.read(sys.argv[1])
print(settings.get("General", "CorvaneServerHost", fallback=""))
PY
)
if [ -z "$server_host" ]; then
  server_host="$development_host"
  python3 - "$settings" "$server_host" <<'PY'
import configparser, os, sys
path, host = sys.argv[1], sys.argv[2]
settings = configparser.RawConfigParser()
settings.optionxform = str
settings.read(path)
if not settings.has_section("General"):
    settings.add_section("General")
settings.set("General", "CorvaneServerHost", host)
os.makedirs(os.path.dirname(path), exist_ok=True)
with open(path, "w") as file:
    settings.write(file, space_around_delimiters=False)
PY
  echo "CorvaneServerHost set to the development backend at $server_host"
fi

devserver_pid=""
if [ "$server_host" = "$development_host" ] && ! (exec 3<>/dev/tcp/127.0.0.1/3000) 2>/dev/null; then
  "$prefix/bin/corvane-devserver" --port 3000 --storage "${XDG_DATA_HOME:-$HOME/.local/share}/corvane-devserver" &
  devserver_pid=$!
  trap 'kill "$devserver_pid" 2>/dev/null || true' EXIT
fi

"$prefix/bin/corvane" "$@"
