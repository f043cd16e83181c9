#!/usr/bin/env bash
# Starts the built program on the user's display.
set -euo pipefail
build="${1:-build}"
exe="$build/src/nimbledesk"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found. To run Nimbledesk without one, use a virtual display with a tray host:"
  echo "  xvfb-run -a sh -c 'trayer & $exe'"
  exit 1
fi
# WebEngine refuses to start as root with its sandbox on; switch it off only then.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
exec "$exe"
