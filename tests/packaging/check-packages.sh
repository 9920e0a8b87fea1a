#!/usr/bin/env bash
# Makes both packages with cpack and checks them the way a user meets them:
#   check-packages.sh CPACK BUILD-FOLDER TESSARY-ID PIGMORA-ID "ICON-SIZES"
# The Debian package: its fields and exact contents, lintian, the validators,
# and, unpacked into a temporary root, the tessary command with a fresh home
# folder: it makes ~/Tessary, Tessary asks to create the library there, and the
# Calculator button starts a (stub) calculator through Calc; a second start
# after an upgrade refreshes the programs and leaves the library alone; a
# folder holding someone else's file is refused. The tarball: its exact
# contents, Tessary run from it, and its menu entries added and removed;
# refused for a folder whose path no menu entry can start a program from, and
# started through GLib's launcher from a folder whose name holds the
# characters Exec reserves.
# Everything happens under a temporary folder, removed at the end, on a display
# of its own; nothing is installed on the machine. A failed step is reported
# and the checks go on.
set -uo pipefail
[ $# -eq 5 ] || { echo "usage: $0 CPACK BUILD-FOLDER TESSARY-ID PIGMORA-ID ICON-SIZES" >&2; exit 2; }
cpack=$1 build=$2 tessary_id=$3 pigmora_id=$4 sizes=$5
here=$(cd "$(dirname "$0")" && pwd)

for tool in dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli Xvfb xdotool gio; do
  command -v $tool >/dev/null || { echo "$tool is missing: run tools/install-deps.sh test" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The programs meet a display only where this script gives them one (the test
# run's QT_QPA_PLATFORM=offscreen would keep them from it).
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM XDG_DATA_HOME XDG_CONFIG_HOME
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "PASS: $*"; }
check() { # description, command...
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
same_list() { # description, expected (one per line), actual (one per line)
  if [ "$2" = "$3" ]; then
    pass "$1"
  else
    fail "$1"
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") >&2 || :
  fi
}
stub_calculators() { # folder, log: a gnome-calculator that notes its start
  mkdir -p "$1"
  printf '#!/bin/sh\necho gnome-calculator >>"%s"\n' "$2" >"$1/gnome-calculator"
  chmod 755 "$1/gnome-calculator"
}
on_display() { # runs a command on a display of its own
  # The server picks a free display number itself and writes it once it is
  # ready, so parallel runs never race for one.
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  local server=$! status=0
  for ((i = 0; i < 300; i++)); do
    [ -s "$work/display" ] && break
    kill -0 $server 2>/dev/null || break
    sleep 0.1
  done
  if [ -s "$work/display" ]; then
    DISPLAY=:$(head -n 1 "$work/display") "$@" || status=$?
  else
    cat "$work/xvfb.log" >&2
    echo "Xvfb did not start" >&2
    status=1
  fi
  kill $server 2>/dev/null
  wait $server 2>/dev/null
  return $status
}
desktop_files() { # prefix (usr/share or share): the desktop entries and icons
  local id size
  for id in "$tessary_id" "$pigmora_id"; do
    echo "$1/applications/$id.desktop"
    for size in $sizes; do echo "$1/icons/hicolor/${size}x$size/apps/$id.png"; done
    echo "$1/icons/hicolor/scalable/apps/$id.svg"
  done
}

# ---- the packages ------------------------------------------------------------
if ! "$cpack" --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack" >&2
  exit 1
fi
debs=("$work"/packages/*.deb)
tarballs=("$work"/packages/*.tar.gz)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: cpack made no single .deb" >&2; exit 1; }
[ ${#tarballs[@]} -eq 1 ] && [ -f "${tarballs[0]}" ] || { echo "FAIL: cpack made no single .tar.gz" >&2; exit 1; }
deb=${debs[0]} tarball=${tarballs[0]}
pass "cpack made $(basename "$deb") and $(basename "$tarball")"

# ---- the Debian package --------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
check "package name tessary" [ "$(field Package)" = tessary ]
depends=$(field Depends)
for library in libqt6widgets6 libqt6gui6 libqt6core6 libsqlite3-0 libglib2.0-0 libc6 qt6-qpa-plugins; do
  check "depends on $library" grep -q "\b$library\b" <<<"$depends"
done
check "recommends a calculator" grep -q "gnome-calculator | kcalc | qalculate-gtk | galculator | mate-calc | x11-apps" <<<"$(field Recommends)"

expected=$(
  {
    printf '%s\n' opt/tessary/Calc opt/tessary/Pigmora opt/tessary/Tessary opt/tessary/tessary-cli usr/bin/pigmora usr/bin/tessary usr/bin/tessary-cli
    desktop_files usr/share
    printf '%s\n' "usr/share/metainfo/$tessary_id.metainfo.xml" "usr/share/metainfo/$pigmora_id.metainfo.xml"
    printf '%s\n' usr/share/doc/tessary/changelog.Debian.gz usr/share/doc/tessary/copyright
    printf '%s\n' usr/share/bash-completion/completions/tessary-cli
    printf '%s\n' usr/share/lintian/overrides/tessary usr/share/man/man1/pigmora.1.gz usr/share/man/man1/tessary.1.gz usr/share/man/man1/tessary-cli.1.gz
  } | LC_ALL=C sort
)
listing=$(dpkg-deb -c "$deb")
actual=$(awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' <<<"$listing" | LC_ALL=C sort)
same_list "the .deb holds exactly the programs, launchers, desktop files and documents" "$expected" "$actual"
odd=$(awk '$1 !~ /^d/ && !($2 == "root/root" && ($1 == "-rw-r--r--" || ($1 == "-rwxr-xr-x" && $6 ~ /^\.\/(opt\/tessary|usr\/bin)\//)))' <<<"$listing")
check "every file belongs to root, programs 755, the rest 644" [ -z "$odd" ]
[ -z "$odd" ] || echo "$odd" >&2

if lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1; then
  pass "lintian: no errors or warnings"
else
  fail "lintian"
fi
grep -v 'running with root privileges' "$work/lintian.log" || :

root=$work/root
dpkg-deb -x "$deb" "$root"
check "desktop entries and metainfo validate" "$here/validate-desktop-files.sh" \
  "$root"/usr/share/applications/*.desktop "$root"/usr/share/metainfo/*.metainfo.xml

completes() { # completion file: bash loads it and completes a command word with it
  bash --norc --noprofile -c 'source "$1" && COMP_WORDS=(tessary-cli ed) COMP_CWORD=1 && _tessary_cli &&
    [ "${COMPREPLY[*]}" = edit ]' bash "$1"
}
check "bash completes tessary-cli's commands with the installed completion" \
  completes "$root/usr/share/bash-completion/completions/tessary-cli"

# First start with a fresh home folder.
home=$work/home
mkdir -p "$home"
stub_calculators "$work/stubs" "$work/calculator.log"
if HOME=$home PATH="$work/stubs:$PATH" on_display "$here/first-start.sh" "$home/Tessary" "$work/calculator.log" \
  "$root/usr/bin/tessary"; then
  pass "tessary: asks to create the library in ~/Tessary, makes it, the Calculator button starts a calculator"
else
  fail "tessary's first start"
fi
check "~/Tessary holds the programs, the marker and the library" \
  [ "$(cd "$home/Tessary" && ls -A | LC_ALL=C sort | tr '\n' ' ')" = ".tessary-programs Calc Pigmora Tessary Tessary.mdb tessary-cli " ]
for program in Tessary Pigmora Calc tessary-cli; do
  check "~/Tessary/$program is the installed one" cmp -s "$root/opt/tessary/$program" "$home/Tessary/$program"
done

check "the tessary-cli command works on the library in ~/Tessary" \
  env HOME="$home" "$root/usr/bin/tessary-cli" check

# An upgrade: the installed Pigmora changes; the next start copies it and leaves the library alone.
library_before=$(sha256sum <"$home/Tessary/Tessary.mdb")
printf 'upgraded' >>"$root/opt/tessary/Pigmora"
HOME=$home QT_QPA_PLATFORM=offscreen "$root/usr/bin/pigmora" >/dev/null 2>&1 &
pigmora=$!
for ((i = 0; i < 600; i++)); do # until the command has become the program
  [ "$(readlink "/proc/$pigmora/exe" 2>/dev/null)" = "$home/Tessary/Pigmora" ] && break
  kill -0 $pigmora 2>/dev/null || break
  sleep 0.1
done
check "the next start copies the upgraded program" cmp -s "$root/opt/tessary/Pigmora" "$home/Tessary/Pigmora"
check "the pigmora command runs Pigmora from ~/Tessary" \
  [ "$(readlink "/proc/$pigmora/exe" 2>/dev/null)" = "$home/Tessary/Pigmora" ]
kill $pigmora 2>/dev/null || :
wait $pigmora 2>/dev/null || :
check "the library is left as it was" [ "$(sha256sum <"$home/Tessary/Tessary.mdb")" = "$library_before" ]

# A ~/Tessary that holds someone else's file named like one of ours is refused.
other=$work/other-home
mkdir -p "$other/Tessary"
echo "my own notes" >"$other/Tessary/Calc"
if HOME=$other "$root/usr/bin/tessary" >"$work/refused.log" 2>&1; then
  fail "tessary took over a folder holding someone else's Calc"
else
  check "tessary refuses a folder holding someone else's Calc, and says why" grep -q "already holds a file Calc" "$work/refused.log"
fi
check "that folder is left as it was" test "$(ls -A "$other/Tessary")" = Calc -a "$(cat "$other/Tessary/Calc")" = "my own notes"

# ---- the tarball -------------------------------------------------------------
expected=$(
  {
    printf 'Tessary/%s\n' .tessary-programs Calc Pigmora README Tessary menu-entries.sh tessary-cli tessary-cli.1 \
      tessary-cli-completion.bash
    desktop_files share | sed 's|^|Tessary/|'
  } | LC_ALL=C sort
)
actual=$(tar -tzf "$tarball" | grep -v '/$' | LC_ALL=C sort)
same_list "the tarball holds exactly one folder Tessary with the programs, the menu script and desktop files" "$expected" "$actual"

# Unpacked where a name needs quoting in a desktop entry.
place="$work/a place with spaces & \$igns"
mkdir -p "$place"
tar -xzf "$tarball" -C "$place"
portable=$place/Tessary
rm -f "$work/calculator.log"
mkdir -p "$work/home2"
if HOME=$work/home2 PATH="$work/stubs:$PATH" on_display "$here/first-start.sh" "$portable" "$work/calculator.log" \
  "$portable/Tessary"; then
  pass "the unpacked tarball runs: the library question, the library beside the program, the calculator"
else
  fail "Tessary from the unpacked tarball"
fi
check "the unpacked tarball's tessary-cli works on the library beside it" "$portable/tessary-cli" check
check "bash completes tessary-cli's commands with the tarball's completion" \
  completes "$portable/tessary-cli-completion.bash"
check "the tarball's README says how to load the completion" grep -q "source .*tessary-cli-completion.bash" "$portable/README"

menu_home=$work/menu-home
apps=$menu_home/.local/share/applications
mkdir -p "$menu_home"
check "menu-entries.sh adds the entries" env HOME="$menu_home" "$portable/menu-entries.sh" >/dev/null
check "the added entries validate" "$here/validate-desktop-files.sh" "$apps/$tessary_id.desktop" "$apps/$pigmora_id.desktop"
check "the Tessary entry starts this folder's Tessary" \
  grep -qxF "Exec=\"$(sed 's/[$]/\\\\$/g' <<<"$portable")/Tessary\" %f" "$apps/$tessary_id.desktop"
check "the icons are in the user's hicolor theme" \
  [ -f "$menu_home/.local/share/icons/hicolor/48x48/apps/$tessary_id.png" ]
# A copy elsewhere leaves this folder's entries alone; this folder's script removes them.
cp -a "$portable" "$work/copy"
env HOME="$menu_home" "$work/copy/menu-entries.sh" remove >/dev/null 2>&1
check "another folder's script leaves the entries alone" [ -f "$apps/$tessary_id.desktop" ]
env HOME="$menu_home" "$portable/menu-entries.sh" remove >/dev/null
check "menu-entries.sh remove takes the entries and icons out" \
  [ -z "$(find "$menu_home" -type f)" ]

# The menu script and desktop files of the unpacked tarball in another folder,
# with stand-ins for the programs that say how they were started, through the
# FIFO $work/started:  stand_ins FOLDER
mkfifo "$work/started"
with_home() { # home, command...: env would take a path with = for a variable
  local home=$1
  shift
  HOME=$home "$@"
}
stand_ins() {
  mkdir -p "$1"
  cp -a "$portable/menu-entries.sh" "$portable/share" "$1/"
  local program
  for program in Tessary Pigmora; do
    printf '#!/bin/sh\nprintf "%%s\\n" "$0" "$@" >"%s"\n' "$work/started" >"$1/$program"
    chmod 755 "$1/$program"
  done
}

# A path that no menu entry can start a program from: refused, and nothing written.
for name in "100% sure" "$(printf 'a\ttab')"; do
  stand_ins "$work/refused/$name"
  refused_home=$work/refused-home
  mkdir -p "$refused_home"
  if with_home "$refused_home" "$work/refused/$name/menu-entries.sh" >"$work/menu-refused.log" 2>&1; then
    fail "menu-entries.sh added entries for the folder \"$name\""
  else
    check "menu-entries.sh refuses the folder \"$name\", naming it" \
      grep -qF "the folder's path, $work/refused/$name, holds a" "$work/menu-refused.log"
  fi
  check "nothing was written for the folder \"$name\"" [ -z "$(find "$refused_home" -mindepth 1)" ]
  rm -rf "$refused_home"
done

# The other characters Exec reserves come out as the path itself through
# GLib's own launcher.
odd="$work/q\"uo\`te \$HOME \\back \\\\two = semi; it's"
stand_ins "$odd"
odd_home=$work/odd-home
odd_apps=$odd_home/.local/share/applications
mkdir -p "$odd_home"
check "menu-entries.sh adds entries for a folder with \" \\ \` \$ = ; and '" \
  with_home "$odd_home" "$odd/menu-entries.sh"
check "those entries validate" "$here/validate-desktop-files.sh" "$odd_apps/$tessary_id.desktop" "$odd_apps/$pigmora_id.desktop"
for entry in "$tessary_id:Tessary" "$pigmora_id:Pigmora"; do
  # The reader is there before the start; should nothing start, it gives up after a minute.
  timeout 60 cat "$work/started" >"$work/started.txt" &
  reader=$!
  if with_home "$odd_home" gio launch "$odd_apps/${entry%%:*}.desktop" 2>"$work/gio.log"; then
    wait $reader
    check "the ${entry#*:} entry starts $odd/${entry#*:}" [ "$(cat "$work/started.txt")" = "$odd/${entry#*:}" ]
  else
    kill $reader 2>/dev/null
    wait $reader 2>/dev/null
    cat "$work/gio.log" >&2
    fail "gio launch of the ${entry#*:} entry"
  fi
done

# A file opened with Tessary from a file manager comes to it as its one argument.
dropped="$work/a library; with spaces.mdb"
: >"$dropped"
timeout 60 cat "$work/started" >"$work/started.txt" &
reader=$!
if with_home "$odd_home" gio launch "$odd_apps/$tessary_id.desktop" "$dropped" 2>"$work/gio.log"; then
  wait $reader
  check "the Tessary entry hands Tessary the file it opens" \
    [ "$(cat "$work/started.txt")" = "$odd/Tessary
$dropped" ]
else
  kill $reader 2>/dev/null
  wait $reader 2>/dev/null
  cat "$work/gio.log" >&2
  fail "gio launch of the Tessary entry with a file"
fi

echo "$failures failed"
[ $failures -eq 0 ]
