#!/usr/bin/env bash
# Saves a PNG of each state of the chat panel (the empty thread with suggestions, a reply with
# code, a table and a list, Markdown's structures, a long quote, the input with attached
# screenshots, an action card being edited and its result) and of the shell (the tray window
# with and without the meeting prompt, the recording toolbar, the permissions window with some
# missing, the settings window, both update answers), in light and in dark (the panel at its
# narrowest and widest width), into build/screenshots/. Builds what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
[ -f "$build_dir/build.ninja" ] || cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" --parallel 6 --target thread_screenshots shell_screenshots
mkdir -p "$build_dir/screenshots"
QT_QPA_PLATFORM=offscreen "$build_dir/tests/ui/thread/thread_screenshots" "$build_dir/screenshots"
QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software "$build_dir/tests/ui/shell/shell_screenshots" "$build_dir/screenshots"
ls "$build_dir"/screenshots/*.png
