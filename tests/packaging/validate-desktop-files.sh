#!/usr/bin/env bash
# Checks desktop entries and AppStream metainfo files with the desktop's own
# validators:  validate-desktop-files.sh FILE...
# A desktop entry passes when desktop-file-validate has nothing at all to say
# (no error, warning or hint); metainfo must pass appstreamcli's strict check.
# The one note it is allowed is that the id's top-level domain is unknown to
# it: the ids reverse the maker's placeholder domain, brevola.example.
set -uo pipefail
[ $# -gt 0 ] || { echo "usage: $0 FILE..." >&2; exit 2; }
for tool in desktop-file-validate appstreamcli; do
  command -v $tool >/dev/null || { echo "$tool is missing: run tools/install-deps.sh test" >&2; exit 1; }
done
status=0
for file in "$@"; do
  case $file in
    *.desktop)
      said=$(desktop-file-validate "$file" 2>&1)
      if [ $? -ne 0 ] || [ -n "$said" ]; then
        printf '%s\n' "$file:" "$said"
        status=1
      fi ;;
    *.metainfo.xml)
      appstreamcli validate --no-net --strict --override=cid-maybe-not-rdns=pedantic "$file" || status=1 ;;
    *)
      echo "$file: neither a desktop entry nor metainfo" >&2
      status=1 ;;
  esac
done
[ $status -eq 0 ] && echo "validated: $*"
exit $status
