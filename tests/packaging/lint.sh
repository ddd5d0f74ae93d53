#!/usr/bin/env bash
# Checks a file the package installs with the tool its users' systems read
# it with:
#   lint.sh desktop FILE.desktop   desktop-file-validate, no output allowed
#   lint.sh man FILE.1             formatted by man at 80 columns, no warnings
# Exit 77 (skipped) when the tool is not installed.
set -euo pipefail
kind=$1 file=$2

case "$kind" in
desktop)
    command -v desktop-file-validate >/dev/null || { echo "skipped: desktop-file-validate not installed"; exit 77; }
    # It prints hints and warnings without failing on them; any output fails here.
    out=$(desktop-file-validate "$file" 2>&1) || { echo "$out"; exit 1; }
    [ -z "$out" ] || { echo "$out"; exit 1; }
    ;;
man)
    command -v man >/dev/null || { echo "skipped: man not installed"; exit 77; }
    command -v groff >/dev/null || { echo "skipped: groff not installed"; exit 77; }
    out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$file" 2>&1 >/dev/null) || { echo "$out"; exit 1; }
    [ -z "$out" ] || { echo "$out"; exit 1; }
    # The page must say what it is and how it is called.
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$file" 2>/dev/null | col -b)
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS; do
        grep -q "^$section" <<<"$text" || { echo "no $section section"; exit 1; }
    done
    ;;
*)
    echo "usage: lint.sh desktop|man FILE" >&2
    exit 2
    ;;
esac
