#!/usr/bin/env bash
# Builds the Debian package (scripts/build-package.sh), lets lintian judge it,
# checks its hardening, installs it with apt and starts the installed program
# as a throw-away ordinary user, with the browser's sandbox on, on a virtual
# display with a notification area: the tray icon must show, the help window
# must open a topic from the installed help file, and an item's editor must
# show a page from 127.0.0.1. Run as root or with sudo.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-package}"
ND_WITH_PACKAGE_CHECK=1 bash scripts/install-deps.sh

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

bash scripts/build-package.sh "$build"
build="$(cd "$build" && pwd)"
deb="$(ls "$build"/nimbledesk_*.deb)"
dpkg-deb --field "$deb" Package Version Depends

echo "== lintian"
lintian --fail-on error --display-info "$deb" || { echo "FAIL: lintian found errors"; exit 1; }

echo "== hardening of the shipped programs"
unpacked="$(mktemp -d)"
dpkg-deb -x "$deb" "$unpacked"
# Outputs are read whole: grep -q closing the pipe early would fail it under pipefail.
for prog in nimbledesk nimbledesk-doc; do
  bin="$unpacked/usr/bin/$prog"
  dynamic="$(readelf -d "$bin")"
  grep -Eq 'BIND_NOW|FLAGS_1.*NOW' <<<"$dynamic" || { echo "FAIL: $prog is not linked with bindnow"; exit 1; }
  segments="$(readelf -l "$bin")"
  grep -q GNU_RELRO <<<"$segments" || { echo "FAIL: $prog has no read-only relocations"; exit 1; }
done
symbols="$(nm -D "$unpacked/usr/bin/nimbledesk")"
grep -q '__[a-z_]*_chk' <<<"$symbols" || { echo "FAIL: nimbledesk uses no fortified functions"; exit 1; }
rm -rf "$unpacked"
echo "bindnow, relro and fortify: OK"

echo "== installing $(basename "$deb") with apt"
# --reinstall: a machine that already has this version must still get this build.
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --reinstall "$deb" >/dev/null
for f in /usr/bin/nimbledesk /usr/bin/nimbledesk-doc /usr/share/nimbledesk/nbhelp.chm \
         /usr/share/applications/io.github.nimbledesk.Nimbledesk.desktop \
         /usr/share/doc/nimbledesk/copyright /usr/share/doc/nimbledesk/changelog.gz; do
  [ -f "$f" ] || { echo "FAIL: the package did not install $f"; exit 1; }
done
[ ! -e /etc/xdg/autostart/io.github.nimbledesk.Nimbledesk.desktop ] || { echo "FAIL: the package starts itself at login"; exit 1; }
/usr/bin/nimbledesk-doc --help >/dev/null
/usr/bin/nimbledesk --version | grep -q '^nimbledesk [0-9]' || { echo "FAIL: nimbledesk --version"; exit 1; }

# The user: made for this check, removed with its home at the end.
user=ndpkgcheck
home="/var/tmp/$user-home"
$SUDO userdel -r "$user" >/dev/null 2>&1 || true
$SUDO rm -rf "$home"
$SUDO useradd --create-home --home-dir "$home" --shell /bin/sh --user-group "$user"

n=57
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
display=":$n"
pids=()
work="$(mktemp -d)"
chmod 755 "$work"
cleanup() {
  for p in "${pids[@]}"; do $SUDO kill "$p" 2>/dev/null || true; done
  sleep 0.5
  $SUDO userdel --force --remove "$user" >/dev/null 2>&1 || true
  $SUDO rm -rf "$home" "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
trayer --edge bottom --align right --widthtype pixel --width 120 --height 32 >/dev/null 2>&1 &
pids+=($!)
sleep 1

# Everything of the program runs as the user, in a bare environment: nothing
# of root's, and no switch that turns the sandbox off; with a session bus of
# its own that ends with it.
uid="$(id -u "$user")"
run="$home/run"
as_user() {
  local env_args=(env -i PATH=/usr/bin:/bin HOME="$home" USER="$user" LOGNAME="$user" LANG=C.UTF-8 DISPLAY="$display"
    XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$run")
  if [ "$(id -u)" -eq 0 ]; then runuser -u "$user" -- "${env_args[@]}" "$@"; else sudo -u "$user" "${env_args[@]}" "$@"; fi
}
as_user mkdir -p "$home/data" "$home/config" "$run"
as_user chmod 700 "$run"

# Waits for the program's tray icon; answers the first start's messages. With
# an argument it also waits for the question about starting at login, which
# comes once the icon is there and holds every other window while it is open.
app=""
wait_for_icon() {
  icon=""
  local answered="" asked="" expect_question="${1:-}"
  for _ in $(seq 300); do
    if ! kill -0 "$app" 2>/dev/null; then
      echo "FAIL: the program ended at start"; cat "$work/nimbledesk.log"; exit 1
    fi
    for name in Error "Start at Login"; do
      for box in $(xdotool search --onlyvisible --name "^$name\$" 2>/dev/null || true); do
        # A new box may get the window id of one answered before; a box
        # still there gets the key again.
        case " $answered " in
          *" $box:${name// /_} "*) ;;
          *)
            answered="$answered $box:${name// /_}"
            echo "answering the start-up message \"$name\" with its default"
            ;;
        esac
        [ "$name" != "Start at Login" ] || asked=1
        xdotool key --window "$box" Return 2>/dev/null || true
      done
    done
    icon="$(xwininfo -root -tree | grep -E '^ {8,}0x[0-9a-f]+ .*\("nimbledesk" "Nimbledesk"\)' | awk '{print $1; exit}' || true)"
    if [ -n "$icon" ] && { [ -z "$expect_question" ] || [ -n "$asked" ]; }; then
      # The boxes are gone before the icon is clicked: they hold its clicks.
      boxes="$(xdotool search --onlyvisible --name '^(Error|Start at Login)$' 2>/dev/null || true)"
      [ -n "$boxes" ] || break
    fi
    sleep 0.2
  done
  [ -n "$icon" ] || { echo "FAIL: no icon in the notification area"; cat "$work/nimbledesk.log"; exit 1; }
  [ -z "$expect_question" ] || [ -n "$asked" ] || { echo "FAIL: the first start did not ask about starting at login"; exit 1; }
}

# Brings the main window with a click on the icon.
show_main() {
  main=""
  for try in $(seq 100); do
    # Clicked again every few seconds, in case a click came too early.
    [ $((try % 25)) -ne 1 ] || xdotool mousemove --window "$icon" 5 5 click 1
    main="$(xdotool search --onlyvisible --name '^Nimbledesk$' 2>/dev/null | head -1 || true)"
    [ -z "$main" ] || break
    sleep 0.2
  done
  if [ -z "$main" ]; then
    echo "FAIL: a click on the tray icon did not bring the main window"
    cat "$work/nimbledesk.log"
    exit 1
  fi
}

# Logging out ends the program the orderly way.
stop_program() {
  # The program itself, not runuser around it, gets the logout's signal.
  local prog
  prog="$(pgrep -u "$user" -x nimbledesk | head -1)"
  [ -n "$prog" ] || { echo "FAIL: the program is not running"; cat "$work/nimbledesk.log"; exit 1; }
  $SUDO kill -TERM "$prog"
  local status=0
  wait "$app" || status=$?
  [ "$status" -eq 0 ] || { echo "FAIL: the program ended with status $status"; cat "$work/nimbledesk.log"; exit 1; }
  [ -f "$home/data/Nimbledesk/Deskfile.nbx" ] || { echo "FAIL: no document saved at exit"; exit 1; }
}

echo "== starting the installed program as $user (uid $uid)"
as_user dbus-run-session -- /usr/bin/nimbledesk >"$work/nimbledesk.log" 2>&1 &
app=$!
pids+=($app)
wait_for_icon first-start
echo "tray icon shown"
show_main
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
stop_program
echo "tray icon, help topic and exit: OK"
# The first start asked about starting at login; Yes wrote the user's entry.
entry="$home/config/autostart/io.github.nimbledesk.Nimbledesk.desktop"
[ -f "$entry" ] || { echo "FAIL: no autostart entry after Yes at the first start"; exit 1; }
grep -qx 'Exec=/usr/bin/nimbledesk' "$entry" || { echo "FAIL: the autostart entry starts something else"; cat "$entry"; exit 1; }
desktop-file-validate "$entry" || { echo "FAIL: the autostart entry does not validate"; exit 1; }
echo "autostart entry written at the first start: OK"

echo "== an item's web page from 127.0.0.1 in the editor, sandboxed"
site="$work/site"
mkdir -p "$site"
cat >"$site/page.html" <<'HTML'
<!DOCTYPE html><html><head><title>Local page</title></head>
<body><p>Served from 127.0.0.1</p><script>fetch('/ran-in-the-page');</script></body></html>
HTML
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site" >"$work/http.log" 2>&1 &
pids+=($!)
vcards="$work/vcards"
mkdir -p "$vcards"
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nUID:nd-package-check\r\nFN:Local Page\r\nN:Page;Local;;;\r\nURL:http://127.0.0.1:%s/page.html\r\nEND:VCARD\r\n' "$port" >"$vcards/page.vcf"
chmod -R a+rX "$vcards"
as_user /usr/bin/nimbledesk-doc import "$home/data/Nimbledesk/Deskfile.nbx" --folder "My Folders" --contacts "$vcards"

as_user dbus-run-session -- /usr/bin/nimbledesk >"$work/nimbledesk.log" 2>&1 &
app=$!
pids+=($app)
wait_for_icon
show_main
# The imported item is the list's first row: a double click opens its editor,
# which shows the item's home page.
xdotool mousemove --window "$main" 294 125 click --repeat 2 --delay 80 1
page_ran=""
for _ in $(seq 150); do
  if grep -q 'GET /ran-in-the-page' "$work/http.log"; then page_ran=1; break; fi
  sleep 0.2
done
/usr/bin/import -window root "$build/installed-editor.png" 2>/dev/null || true
[ -n "$page_ran" ] || { echo "FAIL: the editor did not run the page from 127.0.0.1"; cat "$work/http.log" "$work/nimbledesk.log"; exit 1; }
engine="$(ps -u "$user" -o args= | grep QtWebEngineProcess || true)"
if [ "$(printf '%s\n' "$engine" | grep -c -- '--no-sandbox' || true)" -ne 0 ]; then
  echo "FAIL: the browser ran without its sandbox"; echo "$engine"; exit 1
fi
# Renderers are forked from the sandboxed zygote (the other one serves the GPU and utility processes).
if [ "$(printf '%s\n' "$engine" | grep -- '--type=zygote' | grep -vc -- '--no-zygote-sandbox' || true)" -eq 0 ]; then
  echo "FAIL: no sandboxed zygote for the renderers"; echo "$engine"; exit 1
fi
echo "page from 127.0.0.1 ran in the sandboxed editor browser"
stop_program
echo "installed program as an ordinary user: tray icon, help topic, sandboxed page from 127.0.0.1 and exit OK"
