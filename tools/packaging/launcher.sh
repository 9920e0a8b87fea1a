#!/bin/sh
# tessary, pigmora, tessary-cli: start Tessary, Pigmora or tessary-cli from the
# user's own program folder, ~/Tessary.
#
# Tessary keeps its library (Tessary.mdb) and the browser preview beside its
# program file, so every user runs a copy of the programs in a folder of their
# own. This script makes that folder the first time and brings the programs in
# it up to date with the installed ones (after an upgrade of the package). It
# writes nothing else there and never touches the library.
set -eu

name=$(basename "$0")
case $name in
  pigmora) program=Pigmora ;;
  tessary-cli) program=tessary-cli ;;
  *) program=Tessary ;;
esac
# The installed programs, found from this script: /usr/bin/../../opt/tessary.
installed=$(dirname "$(readlink -f "$0")")/../../opt/tessary
folder=${HOME:-}/Tessary
marker=$folder/.tessary-programs

fail() {
  printf '%s: %s\n' "$name" "$1" >&2
  # Started from the menu nobody reads the error output: show it too.
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    if command -v zenity >/dev/null 2>&1; then
      zenity --error --title="$program" --text="$1" 2>/dev/null || :
    elif command -v kdialog >/dev/null 2>&1; then
      kdialog --title "$program" --error "$1" 2>/dev/null || :
    elif command -v xmessage >/dev/null 2>&1; then
      xmessage -center "$1" 2>/dev/null || :
    fi
  fi
  exit 1
}

[ -n "${HOME:-}" ] || fail "HOME is not set, so there is no folder to keep the programs and the library in."
if [ -e "$folder" ] && [ ! -d "$folder" ]; then
  fail "$folder is a file, not a folder. Tessary keeps its programs and library in a folder of that name: move the file away and start again."
fi
mkdir -p "$folder" 2>/dev/null || fail "Cannot make the folder $folder."

if [ ! -e "$marker" ]; then
  # A folder of that name made by someone else: take it over only when it
  # holds no file of ours, so nothing in it is ever replaced.
  for file in Tessary Pigmora Calc tessary-cli; do
    if [ -e "$folder/$file" ] || [ -L "$folder/$file" ]; then
      fail "$folder already holds a file $file that was not put there by Tessary's package. Move it (or the whole folder) away and start again."
    fi
  done
  printf '%s\n' \
    "Tessary, Pigmora, Calc and tessary-cli in this folder are copies of the installed" \
    "programs in /opt/tessary, brought up to date by the tessary, pigmora and" \
    "tessary-cli commands. Anything" \
    "else here is yours and is never touched, above all the library, Tessary.mdb." \
    >"$marker" || fail "Cannot write in the folder $folder."
fi

for file in Tessary Pigmora Calc tessary-cli; do
  cmp -s "$installed/$file" "$folder/$file" && continue
  # Copied beside and renamed over the old one, so a running program keeps its
  # file and an interrupted copy leaves the old program in place; the copy's
  # name is this start's own, should two starts copy at once.
  copy=$folder/.$file.new.$$
  if ! { cp "$installed/$file" "$copy" && chmod 755 "$copy" && mv -f "$copy" "$folder/$file"; } 2>/dev/null; then
    rm -f "$copy"
    fail "Cannot copy $file from $installed into $folder."
  fi
done

exec "$folder/$program" "$@"
