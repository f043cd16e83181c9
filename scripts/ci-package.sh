#!/usr/bin/env bash
# Builds the Debian package from a finished build, installs it with apt, and
# starts the installed program on a virtual display with a notification area:
# the tray icon must show, and the help window must open a topic from the
# installed help file. Run as root or with sudo.
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
ND_WITH_PACKAGE_CHECK=1 bash "$(dirname "$0")/install-deps.sh"

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

echo "== building the Debian package"
(cd "$build" && rm -f nimbledesk_*.deb && cmake . >/dev/null && cpack -G DEB >/dev/null)
deb="$(ls "$build"/nimbledesk_*.deb)"
dpkg-deb --field "$deb" Package Version Depends

echo "== installing $(basename "$deb") with apt"
# --reinstall: a machine that already has this version must still get this build.
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --reinstall "$deb" >/dev/null
for f in /usr/bin/nimbledesk /usr/bin/nimbledesk-doc /usr/share/nimbledesk/nbhelp.chm \
         /usr/share/applications/io.github.nimbledesk.Nimbledesk.desktop; do
  [ -f "$f" ] || { echo "FAIL: the package did not install $f"; exit 1; }
done
/usr/bin/nimbledesk-doc --help >/dev/null

work="$(mktemp -d)"
n=57
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
display=":$n"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
trayer --edge bottom --align right --widthtype pixel --width 120 --height 32 >/dev/null 2>&1 &
pids+=($!)
sleep 1

export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1

echo "== starting the installed program"
/usr/bin/nimbledesk >"$work/nimbledesk.log" 2>&1 &
app=$!
pids+=($app)

# The icon is a window of the program's that the tray host took into its panel.
# A first start tells that there is no document yet: the user answers it.
icon=""
answered=""
for _ in $(seq 300); do
  if ! kill -0 "$app" 2>/dev/null; then
    echo "FAIL: the program ended at start"; cat "$work/nimbledesk.log"; exit 1
  fi
  for box in $(xdotool search --onlyvisible --name '^Error$' 2>/dev/null || true); do
    case " $answered " in *" $box "*) continue ;; esac
    answered="$answered $box"
    echo "answering the start-up message"
    xdotool key --window "$box" Return 2>/dev/null || true
  done
  icon="$(xwininfo -root -tree | grep -E '^ {8,}0x[0-9a-f]+ .*\("nimbledesk" "Nimbledesk"\)' | awk '{print $1; exit}' || true)"
  [ -z "$icon" ] || break
  sleep 0.2
done
[ -n "$icon" ] || { echo "FAIL: no icon in the notification area"; cat "$work/nimbledesk.log"; exit 1; }
echo "tray icon shown"

# A click on the icon brings the main window; F1 there opens the help window.
xdotool mousemove --window "$icon" 5 5 click 1
main=""
for _ in $(seq 100); do
  main="$(xdotool search --onlyvisible --name '^Nimbledesk$' 2>/dev/null | head -1 || true)"
  [ -z "$main" ] || break
  sleep 0.2
done
if [ -z "$main" ]; then
  echo "FAIL: a click on the tray icon did not bring the main window"
  xwininfo -root -tree | grep -B1 '"nimbledesk" "Nimbledesk"' || true
  cat "$work/nimbledesk.log"
  exit 1
fi
xdotool mousemove --window "$main" 400 400 click 1
xdotool key --window "$main" F1
title=""
for _ in $(seq 100); do
  title="$(xdotool search --onlyvisible --name ' - Nimbledesk Help$' getwindowname 2>/dev/null | head -1 || true)"
  [ -z "$title" ] || break
  sleep 0.2
done
echo "help window: $title"
[ -n "$title" ] || { echo "FAIL: no help window"; exit 1; }
case "$title" in
  "Topic not found - "*) echo "FAIL: the installed help file did not open"; exit 1 ;;
esac
/usr/bin/import -window root "$build/installed-program.png" 2>/dev/null || true

# Logging out ends the program the orderly way.
kill -TERM "$app"
status=0
wait "$app" || status=$?
[ "$status" -eq 0 ] || { echo "FAIL: the program ended with status $status"; cat "$work/nimbledesk.log"; exit 1; }
[ -f "$XDG_DATA_HOME/Nimbledesk/Deskfile.nbx" ] || { echo "FAIL: no document saved at exit"; exit 1; }
echo "installed program: tray icon, help topic and exit OK"
