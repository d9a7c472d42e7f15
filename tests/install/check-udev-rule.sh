#!/usr/bin/env bash
# check-udev-rule.sh FILE: the form of a udev rules file, line by line, for a udev without
# "udevadm verify" (Debian 12): every line is empty, a comment, or a rule of KEY op "value"
# pairs separated by commas; a key udev knows, with an operator it takes and an attribute in
# braces where it needs one; each rule assigns something; each GOTO has its LABEL. Prints each
# problem with its line number; exit status 1 when there is one.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: check-udev-rule.sh FILE" >&2; exit 2; }
[ -r "$1" ] || { echo "$1: cannot read it"; exit 1; }

LC_ALL=C awk '
function problem(text) { printf "%s:%d: %s\n", FILENAME, FNR, text; bad = 1 }
BEGIN {
  split("ACTION DEVPATH KERNEL KERNELS SUBSYSTEM SUBSYSTEMS DRIVER DRIVERS ATTR ATTRS " \
        "SYSCTL ENV CONST TAG TAGS TEST PROGRAM RESULT NAME SYMLINK IMPORT", m, " ")
  for (i in m) matchKey[m[i]] = 1
  split("ENV ATTR SYSCTL NAME SYMLINK OWNER GROUP MODE TAG RUN LABEL GOTO IMPORT OPTIONS " \
        "SECLABEL", a, " ")
  for (i in a) assignKey[a[i]] = 1
  # Keys whose attribute in braces is required, and those that may have one.
  split("ATTR ATTRS SYSCTL ENV CONST IMPORT SECLABEL", r, " ")
  for (i in r) needsAttr[r[i]] = 1
  split("TEST RUN PROGRAM", o, " ")
  for (i in o) mayAttr[o[i]] = 1
  pair = "^[A-Z_]+(\\{[^{}\"]+\\})?[ \t]*(==|!=|\\+=|-=|:=|=)[ \t]*\"([^\"\\\\]|\\\\.)*\""
}
/^[ \t]*(#|$)/ { next }
/\\[ \t]*$/ { problem("a line continued with a backslash: one rule to a line here"); next }
{
  rest = $0
  sub(/^[ \t]+/, "", rest)
  sub(/[ \t]+$/, "", rest)
  assigns = 0
  while (rest != "") {
    if (!match(rest, pair)) {
      problem("not a KEY op \"value\" pair: " rest)
      next
    }
    token = substr(rest, 1, RLENGTH)
    rest = substr(rest, RLENGTH + 1)
    match(token, /^[A-Z_]+/)
    key = substr(token, 1, RLENGTH)
    attr = ""
    if (substr(token, RLENGTH + 1, 1) == "{") {
      attr = substr(token, RLENGTH + 2)
      sub(/\}.*/, "", attr)
    }
    op = token
    sub(/^[A-Z_]+(\{[^{}]*\})?[ \t]*/, "", op)
    sub(/[ \t]*".*/, "", op)
    value = token
    sub(/^[^"]*"/, "", value)
    sub(/"$/, "", value)

    if (!(key in matchKey) && !(key in assignKey)) problem("unknown key " key)
    else if (op == "==" || op == "!=") {
      if (!(key in matchKey)) problem(key " takes no " op)
    } else {
      if (!(key in assignKey)) problem(key " is a match: it takes == or !=, not " op)
      else if ((key == "LABEL" || key == "GOTO") && op != "=") problem(key " takes =, not " op)
      assigns++
    }
    if (attr == "" && (key in needsAttr)) problem(key " needs an attribute in braces")
    if (attr != "" && !(key in needsAttr) && !(key in mayAttr)) problem(key " takes no attribute")
    if (key == "LABEL") labels[value] = 1
    if (key == "GOTO") { gotos[value] = FNR }

    if (rest == "") break
    if (!match(rest, /^[ \t]*,[ \t]*/)) {
      sub(/^[ \t]+/, "", rest)
      problem("pairs not separated by a comma: " rest)
      next
    }
    rest = substr(rest, RLENGTH + 1)
    if (rest == "") { problem("a comma at the end"); next }
  }
  if (assigns == 0) problem("a rule that assigns nothing")
}
END {
  for (target in gotos)
    if (!(target in labels)) {
      printf "%s:%d: GOTO \"%s\" has no LABEL\n", FILENAME, gotos[target], target
      bad = 1
    }
  exit bad
}
' "$1"
