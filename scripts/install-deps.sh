#!/usr/bin/env bash
# Installs the Debian packages Nimbledesk needs to build, run and test.
# Does nothing when everything is already present.
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ cmake ninja-build pkg-config make
  # Qt 6 and the libraries the program links
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-svg-dev qt6-serialport-dev
  qt6-multimedia-dev qt6-webengine-dev libqt6opengl6-dev
  # Qt's private text-object header: long lists in notes read in linear time
  qt6-base-private-dev
  libchm-dev fp-utils-3.2.2 libical-dev libgmime-3.0-dev libhunspell-dev hunspell-en-us
  # running GUI tests and looking at the program without a display; a window
  # manager frames the windows of the screen-fit test
  xvfb xauth openbox x11-utils
  # the installed layout, its metadata and the Debian package
  librsvg2-bin desktop-file-utils appstream man-db file dpkg-dev
  # reading printed PDF pages back in the printing tests
  poppler-utils
  # the programs and the server that read the calendar and contact files we
  # write, in the exchange tests
  khal khard todoman radicale vdirsyncer
  # the alarm tests' own session bus and sound server
  dbus-daemon pulseaudio pulseaudio-utils
)
if [ "${ND_WITH_PACKAGE_CHECK:-0}" = 1 ]; then
  # lintian judges the package; passwd makes the check's non-root user.
  PACKAGES+=(trayer xdotool x11-utils lintian passwd python3)
fi
if [ "${ND_WITH_FUZZ:-0}" = 1 ]; then
  # llvm-14 brings llvm-symbolizer: sanitizer reports name source lines.
  PACKAGES+=(clang libclang-rt-14-dev llvm-14)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    echo "install-deps: missing packages and no sudo: ${missing[*]}" >&2
    exit 1
  fi
fi

echo "install-deps: installing ${#missing[@]} missing packages: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
echo "install-deps: done"
