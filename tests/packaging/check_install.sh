#!/usr/bin/env bash
# Installs the build into a temporary prefix, then checks what a desktop and a
# package manager expect to find there.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
id=io.github.nimbledesk.Nimbledesk

cmake --install "$build" --prefix "$prefix" >/dev/null

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_file() { [ -f "$prefix/$1" ] || fail "missing $1"; }

expect_file bin/nimbledesk
expect_file bin/nimbledesk-doc
expect_file share/nimbledesk/nbhelp.chm
expect_file share/applications/$id.desktop
expect_file share/metainfo/$id.metainfo.xml
expect_file share/icons/hicolor/scalable/apps/nimbledesk.svg
expect_file share/man/man1/nimbledesk.1.gz
expect_file share/man/man1/nimbledesk-doc.1.gz
expect_file share/doc/nimbledesk/copyright
expect_file share/doc/nimbledesk/changelog.gz
for size in 16 22 24 32 48 64 128 256; do
  png="share/icons/hicolor/${size}x${size}/apps/nimbledesk.png"
  expect_file "$png"
  if [ -f "$prefix/$png" ]; then
    file -b "$prefix/$png" | grep -q "PNG image data, $size x $size" || fail "$png is not $size x $size: $(file -b "$prefix/$png")"
  fi
done
# Data never sits beside the programs.
extra="$(find "$prefix/bin" -type f ! -name nimbledesk ! -name nimbledesk-doc)"
[ -z "$extra" ] || fail "unexpected files in bin: $extra"

desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop entry does not validate"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" || fail "metainfo does not validate"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$prefix/share/metainfo/$id.metainfo.xml" \
  || fail "metainfo does not name the installed desktop entry"

for page in nimbledesk nimbledesk-doc; do
  out="$(man -l "$prefix/share/man/man1/$page.1.gz" 2>&1 | head -3)" || true
  echo "$out" | grep -qi "^NIMBLEDESK" || fail "man page $page does not render: $out"
done

# The copyright file is machine-readable and names the licence the metainfo names.
copyright="$prefix/share/doc/nimbledesk/copyright"
if [ -f "$copyright" ]; then
  head -1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
    || fail "copyright is not in the machine-readable format"
  licence="$(sed -n 's:.*<project_license>\(.*\)</project_license>.*:\1:p' "$prefix/share/metainfo/$id.metainfo.xml")"
  grep -q "^License: $licence\$" "$copyright" || fail "copyright does not name the metainfo's licence $licence"
fi
# The changelog's newest entry is this version.
if [ -f "$prefix/share/doc/nimbledesk/changelog.gz" ]; then
  version="$("$prefix/bin/nimbledesk-doc" --version | awk '{print $2}')"
  zcat "$prefix/share/doc/nimbledesk/changelog.gz" | head -1 | grep -q "^nimbledesk ($version) " \
    || fail "changelog does not start with version $version"
fi
# The X11 window class the desktop matches windows by.
grep -q '^StartupWMClass=Nimbledesk$' "$prefix/share/applications/$id.desktop" || fail "desktop entry has no StartupWMClass"
# No autostart entry of its own: the user switches that on.
[ ! -e "$prefix/etc/xdg/autostart" ] || fail "the install starts the program at login"

out="$("$prefix/bin/nimbledesk" --version)" || fail "nimbledesk --version failed"
echo "$out" | grep -q '^nimbledesk [0-9]' || fail "nimbledesk --version printed: $out"
help="$("$prefix/bin/nimbledesk-doc" --help)" || fail "nimbledesk-doc --help failed"
echo "$help" | grep -q "Usage: nimbledesk-doc COMMAND FILE" || fail "nimbledesk-doc --help printed: $help"

if [ "$failures" -ne 0 ]; then
  echo "$failures problem(s) in the installed layout"
  exit 1
fi
echo "installed layout OK"
