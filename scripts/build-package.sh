#!/usr/bin/env bash
# Builds the Debian package in its own build folder (default build-package):
# only the targets the package ships, no tests, with Debian's hardening flags
# (fortified functions, stack protector, read-only relocations bound at start).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-package}"
bash scripts/install-deps.sh

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi

echo "== configuring $build (hardening: $cxxflags $ldflags)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DND_BUILD_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" "${launcher[@]}" >/dev/null
echo "== building what the package ships"
cmake --build "$build" -j "$(nproc)"
echo "== building the Debian package"
(cd "$build" && rm -f nimbledesk_*.deb && cpack -G DEB >/dev/null)
ls "$build"/nimbledesk_*.deb
