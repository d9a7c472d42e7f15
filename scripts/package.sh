#!/usr/bin/env bash
# Builds the Debian package from a build directory and checks its control fields and
# contents with dpkg-deb: package.sh [BUILD_DIR] (default build). Prints the .deb's path.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -x "$build/app/kx72" ] || { echo "package: no $build/app/kx72: build it first" >&2; exit 1; }

out=$build/package
rm -rf "$out"; mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$PWD/package" >/dev/null)
deb=$(ls "$out"/kx72_*.deb)

fail=0
problem() { echo "package: FAIL: $*" >&2; fail=1; }
field() { dpkg-deb -f "$deb" "$1"; }

[ "$(field Package)" = kx72 ] || problem "Package is '$(field Package)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || problem "Architecture is '$(field Architecture)'"
[ -n "$(field Version)" ] || problem "no Version"
[ -n "$(field Maintainer)" ] || problem "no Maintainer"
[ -n "$(field Description)" ] || problem "no Description"
depends=$(field Depends)
for dep in libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 libqt6sql6 libqt6sql6-sqlite qt6-qpa-plugins qt6-translations-l10n fonts-noto-cjk; do
  grep -qE "(^|, )$dep( |,|$)" <<<"$depends" || problem "Depends lacks $dep: $depends"
done

# What the programs load must come with a package the .deb depends on: each Qt library they
# link and libpng (the splash's decoder), found by the package that ships it here, and the offscreen platform plugin on which
# kx72ctl report draws (Debian 12 ships it in libqt6gui6).
package_of() { { dpkg -S "*$1" 2>/dev/null || true; } | head -n1 | cut -d: -f1; }
unpacked=$out/unpacked
dpkg-deb -x "$deb" "$unpacked"
qt_libs=$(for exe in "$unpacked"/usr/bin/* "$unpacked"/usr/libexec/kx72/*; do readelf -d "$exe" | sed -n 's/.*NEEDED.*\[\(libQt6[^]]*\|libpng[^]]*\)\].*/\1/p'; done | sort -u)
[ -n "$qt_libs" ] || problem "the programs link no Qt library: the NEEDED search is broken"
for lib in $qt_libs; do
  pkg=$(package_of "/$lib")
  if [ -z "$pkg" ]; then
    problem "no installed package ships $lib"
  else
    grep -qE "(^|, )$pkg( |,|$)" <<<"$depends" || problem "Depends lacks $pkg (ships $lib): $depends"
  fi
done
pkg=$(package_of "/qt6/plugins/platforms/libqoffscreen.so")
if [ -z "$pkg" ]; then
  problem "no installed package ships the offscreen platform plugin libqoffscreen.so"
else
  grep -qE "(^|, )$pkg( |,|$)" <<<"$depends" ||
    problem "Depends lacks $pkg (ships libqoffscreen.so, on which kx72ctl report draws): $depends"
fi
# The index of the records (kx72ctl history) opens its database through Qt's SQLite driver.
pkg=$(package_of "/qt6/plugins/sqldrivers/libqsqlite.so")
if [ -z "$pkg" ]; then
  problem "no installed package ships the SQLite driver libqsqlite.so"
else
  grep -qE "(^|, )$pkg( |,|$)" <<<"$depends" ||
    problem "Depends lacks $pkg (ships libqsqlite.so, the driver of the records' index): $depends"
fi
rm -rf "$unpacked"

listing=$(dpkg-deb -c "$deb")
contents=$(awk '{ print $NF }' <<<"$listing")
rule=./usr/lib/udev/rules.d/60-kx72-serial.rules
for path in ./usr/bin/kx72 ./usr/bin/kx72sim ./usr/bin/kx72ctl ./usr/libexec/kx72/kx72ctl-report \
    ./usr/share/applications/kx72.desktop \
    ./usr/share/metainfo/example.corvane.kx72.metainfo.xml \
    ./usr/share/man/man1/kx72.1 ./usr/share/man/man1/kx72sim.1 ./usr/share/man/man1/kx72ctl.1 \
    ./usr/share/man/zh_CN/man1/kx72.1 ./usr/share/man/zh_CN/man1/kx72sim.1 \
    ./usr/share/man/zh_CN/man1/kx72ctl.1 \
    ./usr/share/icons/hicolor/16x16/apps/kx72.png ./usr/share/icons/hicolor/48x48/apps/kx72.png \
    ./usr/share/icons/hicolor/256x256/apps/kx72.png "$rule"; do
  grep -qx -- "$path" <<<"$contents" || problem "$path is not in the package"
done
# udev acts on a rule as root: the file is root's and writable by no one else.
grep -qE "^-rw-r--r-- root/root .* ${rule//./\\.}\$" <<<"$listing" ||
  problem "$rule is not -rw-r--r-- root/root"
# Nothing of the build tree, the tests or the benchmarks goes into the package; under
# /usr/lib only the udev rule, under /usr/libexec only kx72ctl's PDF program.
report=./usr/libexec/kx72/kx72ctl-report
unexpected=$(grep -vE '^\./usr/(bin|share)(/|$)|^\./$|^\./usr/$|^\./usr/lib/(udev/(rules\.d/)?)?$|^\./usr/libexec/(kx72/)?$' <<<"$contents" |
  grep -vxF "$rule" | grep -vxF "$report" || true)
[ -z "$unexpected" ] || problem "unexpected paths: $(tr '\n' ' ' <<<"$unexpected")"
[ $fail -eq 0 ] || exit 1
echo "$deb ($(du -k "$deb" | cut -f1) KiB): control fields and contents checked"
