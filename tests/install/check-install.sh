#!/usr/bin/env bash
# check-install.sh BUILD_DIR PREFIX DESKTOP_FILE_VALIDATE
set -euo pipefail
build=$1 prefix=$2 validate=$3
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

fail=0
problem() { echo "FAIL: $*"; fail=1; }

for exe in kx72 kx72sim kx72ctl; do
  [ -x "$prefix/bin/$exe" ] || problem "bin/$exe missing or not executable"
done
# Read the whole text first: grep -q stops early and would break the writer's pipe.
help=$("$prefix/bin/kx72sim" --help) || problem "installed kx72sim --help failed"
grep -q -- '--link' <<<"$help" || problem "installed kx72sim --help does not list --link"

# kx72ctl's usage lists each subcommand at the start of its line; with each subcommand's own
# usage it names every option the manual page must describe.
general=$("$prefix/bin/kx72ctl" --help) || problem "installed kx72ctl --help failed"
ctl_help=$general
ctl_subcommands="ports search read write apply watch trim check report instruments records history"
for sub in $ctl_subcommands; do
  grep -qE "^ +$sub( |\$)" <<<"$general" || problem "installed kx72ctl --help does not list $sub"
  sub_help=$("$prefix/bin/kx72ctl" "$sub" --help) || problem "installed kx72ctl $sub --help failed"
  ctl_help+=$'\n'$sub_help
done

# The installed kx72ctl puts a record on its page with no screen and no platform named (a
# script, a service), and the page reads back; it links no widget code for that.
work=$prefix/report-check
mkdir -p "$work"
cat >"$work/A-0017.json" <<'JSON'
{"time": "2026-03-05T14:07:09.045+08:00", "operator": "Wang", "tag": "A-0017", "port": "COM3",
 "device": "/dev/ttyUSB0", "profile": null, "as_found": {"address": 3}, "as_left": {"address": 20},
 "settings": [], "trims": [], "result": "pass", "baud_now": 9600, "interrupted": false, "csv": null}
JSON
status=0
out=$(env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY LC_ALL=C.UTF-8 \
  XDG_CONFIG_HOME="$work/config" "$prefix/bin/kx72ctl" report "$work/A-0017.json" 2>&1) || status=$?
if [ $status -ne 0 ]; then
  problem "installed kx72ctl report failed ($status): $out"
elif [ "$out" != "$work/A-0017.pdf" ]; then
  problem "installed kx72ctl report printed '$out', not $work/A-0017.pdf"
elif ! command -v pdftotext >/dev/null; then
  problem "no pdftotext to read the record's page back (scripts/setup.sh installs poppler-utils)"
else
  page=$(pdftotext -enc UTF-8 "$work/A-0017.pdf" - 2>&1) || problem "pdftotext: $page"
  for word in 'KX72-P 模块调试记录' A-0017 Wang '记录文件: A-0017.json'; do
    grep -qF -- "$word" <<<"$page" || problem "the record's page lacks '$word': $page"
  done
fi
# The PDF program goes with it; kx72ctl itself loads no Qt Gui, so that its other subcommands
# start without it, and neither links widget code.
[ -x "$prefix/libexec/kx72/kx72ctl-report" ] || problem "$prefix/libexec/kx72/kx72ctl-report is not installed"
if command -v readelf >/dev/null; then
  needed=$(readelf -d "$prefix/bin/kx72ctl" | grep NEEDED || true)
  grep -qE 'libQt6(Widgets|Gui)' <<<"$needed" && problem "kx72ctl links Qt Gui or Widgets: $needed"
  needed=$(readelf -d "$prefix/libexec/kx72/kx72ctl-report" | grep NEEDED || true)
  grep -q 'libQt6Widgets' <<<"$needed" && problem "kx72ctl-report links Qt Widgets: $needed"
fi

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
# check_icon FOLDER SIDE: hicolor/FOLDER/apps/kx72.png is installed and SIDE pixels square.
check_icon() {
  local icon=$prefix/share/icons/hicolor/$1/apps/kx72.png got
  if [ -f "$icon" ]; then
    got=$(png_size "$icon")
    [ "$got" = "$2x$2" ] || problem "$icon is $got"
  else
    problem "icon $1 missing"
  fi
}
for size in 16 24 32 48 64 128 256; do
  check_icon "${size}x${size}" "$size"
done
for size in 16 24 32 48 64 128 256; do
  check_icon "${size}x${size}@2" "$((size * 2))"
done

# The warnings of the formatter man itself uses; groff or mandoc when man is not installed.
# A page that sends the formatter round in circles (troff can loop on a line it cannot break)
# fails after a minute instead of holding the test.
format_warnings() {
  if command -v man >/dev/null; then
    { LC_ALL=C.UTF-8 MANWIDTH=80 timeout 60 man --warnings -l "$1" >/dev/null; } 2>&1
  elif command -v groff >/dev/null; then
    groff -k -man -ww -z -Tutf8 "$1" 2>&1
  elif command -v mandoc >/dev/null; then
    mandoc -T lint -W warning "$1" 2>&1
  else
    echo "no man, groff or mandoc to format it (install man-db)"
    return 1
  fi
}

# The page folders: English, and the Chinese translation of every page.
man_dirs="man1 zh_CN/man1"

# man_page PROGRAM HELP_TEXT OPTION...: the page is installed in each language, formats without
# a warning and describes the options given and every option the program's usage names; the
# Chinese page is Chinese, and has the English one's sections and paragraphs, one for one.
man_page() {
  local program=$1 help=$2 dir page out opt english=$prefix/share/man/man1/$1.1 macro
  shift 2
  for dir in $man_dirs; do
    page=$prefix/share/man/$dir/$program.1
    if [ ! -f "$page" ]; then
      problem "share/man/$dir/$program.1 missing"
      continue
    fi
    out=$(format_warnings "$page") || problem "$dir/$program.1 does not format: $out"
    [ -z "$out" ] || problem "$dir/$program.1 formats with warnings: $out"
    for opt in $({ printf '%s\n' "$@"; grep -oE -- '--[a-z][a-z0-9-]*' <<<"$help" | cut -c3-; } | sort -u); do
      # Every hyphen of an option is escaped in roff.
      grep -qF -- "\\-\\-${opt//-/\\-}" "$page" || problem "$dir/$program.1 does not describe --$opt"
    done
    if [ "$page" = "$english" ] || [ ! -f "$english" ]; then
      continue
    fi
    grep -qx '\.SH 名称' "$page" || problem "$dir/$program.1 is not in Chinese: no section 名称"
    for macro in SH SS TP IP; do
      [ "$(grep -c "^\.$macro\b" "$page")" = "$(grep -c "^\.$macro\b" "$english")" ] ||
        problem "$dir/$program.1 has not the .$macro of man1/$program.1, one for one"
    done
  done
}

man_page kx72sim "$help" link baud address ch1 ch2 ntc offset1 offset2 type1 type2 \
  reply-delay-ms split bad-crc-every silent-every noise-every echo exception hangup-after log
man_page kx72ctl "$ctl_help" port baud json log retries help ports rates no-verify record \
  operator tag
# Each subcommand has a paragraph of its own: the tag line after a .TP.
for dir in $man_dirs; do
  ctl_page=$prefix/share/man/$dir/kx72ctl.1
  [ -f "$ctl_page" ] || continue
  tags=$(awk 'previous == ".TP" { print } { previous = $0 }' "$ctl_page")
  for sub in $ctl_subcommands; do
    grep -qE "^\.BI? $sub( |\$)" <<<"$tags" || problem "$dir/kx72ctl.1 does not describe $sub"
  done
done

# The desktop tool has no options of its own; its page tells the settings the program reads
# (those of the sources, and the two a coming version reads), the signals and the other pages.
man_page kx72 ""
keys=$({ grep -rhoE '"Config/[A-Za-z]+"' "$source_dir"/{app,ui,serial,commission,platform} | tr -d '"'
         printf '%s\n' Config/Language Config/MonitorTime; } | sort -u)
grep -qx Config/ComPort <<<"$keys" || problem "no Config/ComPort in the sources: the key search is broken"
for dir in $man_dirs; do
  kx72_page=$prefix/share/man/$dir/kx72.1
  [ -f "$kx72_page" ] || continue
  for key in $keys; do
    grep -qF "$key" "$kx72_page" || problem "$dir/kx72.1 does not describe the setting $key"
  done
  for word in '[Ports]' zh_CN SIGTERM SIGINT SIGHUP dialout 'kx72/kx72.ini' '.BR kx72sim (1)' \
      '.BR kx72ctl (1)'; do
    grep -qF -- "$word" "$kx72_page" || problem "$dir/kx72.1 does not name $word"
  done
  if [ "$dir" = man1 ]; then
    sections="SETTINGS SIGNALS FILES SEE_ALSO"
  else
    sections="设置 信号 文件 参见"
  fi
  for section in $sections; do
    section=${section//_/ }
    grep -qx ".SH \"\?$section\"\?" "$kx72_page" || problem "$dir/kx72.1 has no section $section"
  done
done
for dir in $man_dirs; do
  for page in kx72sim kx72ctl; do
    grep -qF '.BR kx72 (1)' "$prefix/share/man/$dir/$page.1" 2>/dev/null ||
      problem "$dir/$page.1 does not refer to kx72(1)"
  done
done

# The udev rule: well formed, for the tty of each adapter family's vendor id, keeping
# ModemManager away and setting the FTDI latency timer, and touching no owner, group or mode.
rule=$prefix/lib/udev/rules.d/60-kx72-serial.rules
if [ -f "$rule" ]; then
  out=$(bash "$here/check-udev-rule.sh" "$rule") || problem "udev rule: $out"
  grep -qE '^SUBSYSTEM!="tty", GOTO="[a-z0-9_]+"$' "$rule" || problem "udev rule: not kept to ttys"
  for vendor in 0403 1a86 10c4 067b; do
    grep -E "ATTRS\{idVendor\}==\"$vendor\"" "$rule" | grep -qF 'ENV{ID_MM_DEVICE_IGNORE}="1"' ||
      problem "udev rule: vendor $vendor is not kept from ModemManager"
  done
  grep -E 'DRIVERS=="ftdi_sio"' "$rule" | grep -qF 'ATTR{device/latency_timer}="1"' ||
    problem "udev rule: does not set the FTDI latency timer to 1 ms"
  owned=$(grep -vE '^[[:space:]]*#' "$rule" | grep -E '(^|[ ,])(GROUP|MODE|OWNER)[[:space:]]*[:+]?=([^=]|$)' || true)
  [ -z "$owned" ] || problem "udev rule sets an owner, group or mode: $owned"
else
  problem "lib/udev/rules.d/60-kx72-serial.rules missing"
fi

# The metainfo: its id, the menu entry it launches, the programs it provides; and, where
# appstreamcli is installed, no error or warning. Two notes remain, and only those: the id's
# top-level domain (.example) is not one the validator knows, and the maker's address is http.
metainfo=$prefix/share/metainfo/example.corvane.kx72.metainfo.xml
if [ -f "$metainfo" ]; then
  grep -qF '<id>example.corvane.kx72</id>' "$metainfo" || problem "metainfo: id is not example.corvane.kx72"
  grep -qF '<metadata_license>CC0-1.0</metadata_license>' "$metainfo" || problem "metainfo: metadata_license is not CC0-1.0"
  launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
  [ -n "$launchable" ] && [ -f "$prefix/share/applications/$launchable" ] ||
    problem "metainfo: launchable '$launchable' is not an installed menu entry"
  for exe in kx72 kx72ctl kx72sim; do
    grep -qF "<binary>$exe</binary>" "$metainfo" || problem "metainfo: does not provide $exe"
  done
  # The maker and its address are those the program shows.
  maker_url=$(sed -n 's/.*kMakerWebAddress = "\(.*\)";.*/\1/p' "$source_dir/ui/MakerInfo.h")
  [ -n "$maker_url" ] || problem "no kMakerWebAddress in ui/MakerInfo.h"
  grep -qF "<url type=\"homepage\">$maker_url</url>" "$metainfo" ||
    problem "metainfo: the homepage is not the maker's address $maker_url"
  grep -qF '<developer_name>Corvane</developer_name>' "$metainfo" || problem "metainfo: developer is not Corvane"
  grep -qF '<content_rating type="oars-1.1"' "$metainfo" || problem "metainfo: no OARS content rating"
  for lang in '' ' xml:lang="zh_CN"'; do
    grep -qF "<summary$lang>" "$metainfo" || problem "metainfo: no summary$lang"
    grep -qF "<p$lang>" "$metainfo" || problem "metainfo: no description paragraph$lang"
  done
  if command -v appstreamcli >/dev/null; then
    status=0
    out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || status=$?
    [ $status -eq 0 ] || problem "appstreamcli validate failed ($status): $out"
    notes=$(grep -E '^[EWI]: ' <<<"$out" | grep -vE '^I: [^ ]+ (cid-maybe-not-rdns|url-not-secure) ' || true)
    [ -z "$notes" ] || problem "appstreamcli validate: $notes"
  else
    echo "note: no appstreamcli (scripts/setup.sh installs it): the metainfo was not validated"
  fi
else
  problem "share/metainfo/example.corvane.kx72.metainfo.xml missing"
fi

[ $fail -eq 0 ] && echo "installed into $prefix: all present"
exit $fail
