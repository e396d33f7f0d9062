#!/usr/bin/env bash
# Builds and checks the Debian package (scripts/package.sh), installs it on this machine with
# apt-get, runs the account-link and chat journeys against /usr/bin/corvane on the test desktop,
# then removes the package and fails if any of its files is left behind. Needs the test build in
# build/ (scripts/test.sh) for the journeys' test program, and root or sudo for apt-get.
set -euo pipefail
cd "$(dirname "$0")/.."

package=$(scripts/package.sh | tail -n 1)
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
if dpkg-query -W -f='${Status}' corvane 2>/dev/null | grep -q 'install ok installed'; then
  echo "corvane is installed on this machine already; not testing the package over it" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "./$package"
removed=0
remove_package() {
  [ "$removed" -eq 1 ] || "${sudo_cmd[@]}" apt-get remove -y -q corvane
  removed=1
}
trap remove_package EXIT

cmake --build build --target tst_userjourneys
CORVANE_TEST_INSTALLED_PREFIX=/usr scripts/test-session.sh \
  build/tests/e2e/tst_userjourneys firstStartLinksTheAccount trayMenuOpensTheChatAndAMessageGetsItsReply

remove_package
left=()
while read -r file; do
  [ -e "/$file" ] && [ ! -d "/$file" ] && left+=("/$file")
done < <(dpkg-deb -c "$package" | awk '{print $6}' | sed 's|^\./||')
if [ ${#left[@]} -gt 0 ]; then
  printf 'left behind after apt-get remove: %s\n' "${left[@]}" >&2
  exit 1
fi
echo "package installed, ran both journeys from /usr and was removed cleanly"
