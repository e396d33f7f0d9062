#!/usr/bin/env bash
# Builds the Debian package corvane_<version>_<arch>.deb for the prefix /usr into build-package/,
# then checks it as a distribution would: lintian on the package, appstreamcli and
# desktop-file-validate on its AppStream entry and desktop entry. Prints the package's path last.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${PACKAGE_BUILD_DIR:-build-package}

scripts/install-deps.sh
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DCORVANE_WERROR=ON -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCHMARKS=OFF
cmake --build "$build_dir" --parallel "$(nproc)"
rm -f "$build_dir"/corvane_*.deb
(cd "$build_dir" && cpack -G DEB)
package=$(ls "$build_dir"/corvane_*.deb)

staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
dpkg-deb -x "$package" "$staging"
appstreamcli validate --no-net --explain "$staging"/usr/share/metainfo/*.metainfo.xml
desktop-file-validate "$staging"/usr/share/applications/*.desktop
# Errors fail the build; warnings and notes are shown.
lintian --fail-on error --tag-display-limit 0 "$package"
echo "$package"
