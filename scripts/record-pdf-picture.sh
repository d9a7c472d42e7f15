#!/usr/bin/env bash
# Draws the first page of a PDF (a record's page, for the README) as a PNG about 1000 px wide,
# the whole page with its margins, so that its table text stays readable:
#   scripts/record-pdf-picture.sh OUT.png PDF
# It only draws: the PDF is whatever it is given (the window's 保存 PDF…, kx72ctl report).
set -euo pipefail

name=$(basename "$0")
if [ $# -ne 2 ]; then
  echo "usage: $name OUT.png PDF" >&2
  exit 2
fi
out=$1
pdf=$2
width=1000

command -v pdftoppm >/dev/null ||
  { echo "$name: pdftoppm is missing: it comes with poppler-utils (scripts/setup.sh)" >&2; exit 1; }
[ -f "$pdf" ] || { echo "$name: no such file: $pdf" >&2; exit 1; }
[ -d "$(dirname "$out")" ] || { echo "$name: no such folder: $(dirname "$out")" >&2; exit 1; }

# pdftoppm names its file after a stem; it draws into a folder of its own, and the picture takes
# its name only once complete, so a failed run leaves any earlier one as it was.
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kx72-record-pdf-picture.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
if ! pdftoppm -f 1 -l 1 -singlefile -png -scale-to-x "$width" -scale-to-y -1 \
    "$pdf" "$tmp/page" 2>"$tmp/pdftoppm.out" || [ ! -s "$tmp/page.png" ]; then
  echo "$name: cannot draw $pdf:" >&2
  cat "$tmp/pdftoppm.out" >&2
  exit 1
fi
mv -f "$tmp/page.png" "$out"
echo "$out"
