#!/usr/bin/env bash
# check-install.sh BUILD_DIR PREFIX DESKTOP_FILE_VALIDATE
set -euo pipefail
build=$1 prefix=$2 validate=$3
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

fail=0
problem() { echo "FAIL: $*"; fail=1; }

for exe in kx72 kx72sim; do
  [ -x "$prefix/bin/$exe" ] || problem "bin/$exe missing or not executable"
done
# Read the whole text first: grep -q stops early and would break the writer's pipe.
help=$("$prefix/bin/kx72sim" --help) || problem "installed kx72sim --help failed"
grep -q -- '--link' <<<"$help" || problem "installed kx72sim --help does not list --link"

desktop=$prefix/share/applications/kx72.desktop
if [ -f "$desktop" ]; then
  out=$("$validate" "$desktop" 2>&1) || problem "desktop-file-validate: $out"
  [ -z "$out" ] || problem "desktop-file-validate warns: $out"
  grep -qx 'Exec=kx72' "$desktop" || problem "Exec is not kx72"
  grep -qx 'Icon=kx72' "$desktop" || problem "Icon is not kx72"
  grep -q '^Categories=.*Utility;' "$desktop" || problem "category Utility missing"
  grep -q '^Categories=.*Electronics;' "$desktop" || problem "category Electronics missing"
  grep -q '^Name\[zh_CN\]=' "$desktop" || problem "no Simplified Chinese name"
  grep -q '^Comment\[zh_CN\]=' "$desktop" || problem "no Simplified Chinese comment"
else
  problem "share/applications/kx72.desktop missing"
fi

# A PNG's width and height are the big-endian words at bytes 16 and 20.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'; }
for size in 16 24 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/kx72.png
  if [ -f "$icon" ]; then
    got=$(png_size "$icon")
    [ "$got" = "${size}x${size}" ] || problem "$icon is $got"
  else
    problem "icon ${size}x${size} missing"
  fi
done

man=$prefix/share/man/man1/kx72sim.1
if [ -f "$man" ]; then
  for opt in link baud address ch1 ch2 ntc reply-delay-ms split bad-crc-every silent-every noise-every echo exception hangup-after log; do
    # Every hyphen of an option is escaped in roff.
    grep -qF -- "\\-\\-${opt//-/\\-}" "$man" || problem "manual page does not describe --$opt"
  done
else
  problem "share/man/man1/kx72sim.1 missing"
fi

[ $fail -eq 0 ] && echo "installed into $prefix: all present"
exit $fail
