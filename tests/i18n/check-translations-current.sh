#!/usr/bin/env bash
# The committed .ts holds exactly the texts the sources mark, and every one is translated:
#   check-translations-current.sh LUPDATE SOURCES_LIST TS WORK_DIR [LUPDATE_OPTION...]
# lupdate runs over the sources into a copy; the copy must come out unchanged.
set -euo pipefail
lupdate=$1 list=$2 ts=$3 work=$4
shift 4
rm -rf "$work"
mkdir -p "$work"
cp "$ts" "$work/kx72_en.ts"
if ! "$lupdate" "$@" "@$list" -ts "$work/kx72_en.ts" >"$work/lupdate.log" 2>&1; then
  cat "$work/lupdate.log"
  exit 1
fi
# lupdate warns of a tr() it cannot read (a text that is not a literal, a class without
# Q_OBJECT): such a text would be shown untranslated.
if grep -i 'warning\|error' "$work/lupdate.log"; then
  exit 1
fi
if ! cmp -s "$ts" "$work/kx72_en.ts"; then
  echo "$ts is not current: run 'ninja update_translations' and translate what it adds"
  diff -u "$ts" "$work/kx72_en.ts" | head -80
  exit 1
fi
if grep -n -B3 'type="unfinished"' "$ts"; then
  echo "untranslated texts in $ts"
  exit 1
fi
echo "$(grep -c '<message>' "$ts") texts, all translated"
