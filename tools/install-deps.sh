#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the sample run need,
# but only those that are missing, so a machine that has them is not touched.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev libgl-dev
  libsqlitecpp-dev libsqlite3-dev sqlite3
  libglib2.0-dev
  xvfb xauth imagemagick fonts-dejavu-core fonts-liberation2
  libbenchmark-dev
  locales # the sources of the locale the number text test makes with localedef
)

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
