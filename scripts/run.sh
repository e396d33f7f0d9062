#!/usr/bin/env bash
# Builds Corvane and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)"

if [ -x build/src/corvane ]; then
  exec build/src/corvane "$@"
fi
echo "Corvane is built; the application itself does not exist yet, so there is nothing to start."
