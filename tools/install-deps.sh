#!/usr/bin/env bash
# Installs the Debian packages Tessary needs, but only those that are missing,
# so a machine that has them is not touched.
#   tools/install-deps.sh        what building and running the programs needs
#   tools/install-deps.sh test   that, and what the tests, the packages and the
#                                benchmarks need
set -euo pipefail

build=(
  cmake g++ make pkg-config
  qt6-base-dev libgl-dev qt6-qpa-plugins
  libsqlitecpp-dev libsqlite3-dev
  libglib2.0-dev
  libpq-dev # the client library of a server library
  fonts-liberation2 # the face the windows are laid out for
)
tests=(
  xvfb xauth xdotool imagemagick fonts-dejavu-core
  dpkg-dev file lintian desktop-file-utils appstream # cpack's .deb and its checks
  sqlite3 libbenchmark-dev
  clang-format # the code's layout is checked
  postgresql # a private server the tests start, for the server engine's tests
  locales # the sources of the locale the number text test makes with localedef
)

case ${1:-build} in
  build) packages=("${build[@]}") ;;
  test) packages=("${build[@]}" "${tests[@]}") ;;
  *) echo "usage: $0 [build|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
