#!/usr/bin/env bash
# Builds Corvane and runs the whole test suite on the test desktop.
#   scripts/test.sh              normal build in build/
#   scripts/test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer build in build-sanitize/
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build
cmake_options=(-DCORVANE_WERROR=ON)
if [ "${1:-}" = "--sanitize" ]; then
  build_dir=build-sanitize
  cmake_options+=(-DCORVANE_SANITIZE=ON -DCORVANE_BUILD_BENCHMARKS=OFF)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi

scripts/install-deps.sh
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${cmake_options[@]}"
cmake --build "$build_dir" --parallel "$(nproc)"
scripts/test-session.sh ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" --label-exclude wayland
# The Wayland-only tests on their desktops: capture through the portals and PipeWire on headless
# GNOME, the shortcuts portal and the accessibility bus's windows on headless KDE Plasma, and on
# both the user journeys that the desktop offers. The journeys get a desktop of their own: KDE keeps
# the shortcuts that an earlier test bound under the same application id for the whole session.
scripts/test-session.sh gnome ctest --test-dir "$build_dir" --output-on-failure --label-regex gnome --label-exclude e2e
scripts/test-session.sh kde ctest --test-dir "$build_dir" --output-on-failure --label-regex kde --label-exclude e2e
scripts/test-session.sh gnome ctest --test-dir "$build_dir" --output-on-failure --label-regex gnome --label-regex e2e
scripts/test-session.sh kde ctest --test-dir "$build_dir" --output-on-failure --label-regex kde --label-regex e2e
