#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each from a copy of the
# committed seeds (real documents, shared item files, notes RTF from several
# producers, vCards, calendars and mail) for a fixed number of inputs, about
# a minute's worth here, with a fixed seed and a fixed hash seed for Qt:
# every machine tries the same inputs, so what passes here passes in CI and
# what fails there fails here.
# A slow machine stops at three minutes, having tried a part of them.
# ND_FUZZ_SECONDS=N runs each for N seconds instead, for hunting.
# A crash, leak, time-out, memory blow-up or broken round trip fails the run;
# the input that caused it is kept in $BUILD/artifacts/<target>/ and belongs
# in tests/fixtures as a regression case.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${ND_FUZZ_BUILD:-build-fuzz}
SECONDS_EACH=${ND_FUZZ_SECONDS:-}
# Set ND_FUZZ_SEED=0 for a random seed when hunting.
SEED=${ND_FUZZ_SEED:-1}
# Targets run side by side, one per core: each still gets its full time.
JOBS=${ND_FUZZ_JOBS:-$(nproc)}
TARGETS=(fuzz_document fuzz_shared fuzz_rtf fuzz_rtf_reader fuzz_vcard fuzz_ical fuzz_mail)
if [ $# -gt 0 ]; then TARGETS=("$@"); fi

for tool in clang clang++; do
  command -v "$tool" >/dev/null || { echo "fuzz: $tool is missing (ND_WITH_FUZZ=1 bash scripts/install-deps.sh)" >&2; exit 1; }
done

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
echo "== building the fuzz targets in $BUILD"
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DND_BUILD_FUZZ=ON -DND_BUILD_TESTS=OFF -DND_CORE_ONLY=ON "${launcher[@]}" >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target "${TARGETS[@]}"

seeds() {
  case "$1" in
    fuzz_document) echo tests/fixtures/doc ;;
    fuzz_shared) echo tests/fixtures/shared ;;
    fuzz_rtf|fuzz_rtf_reader) echo tests/fixtures/rtf-producers tests/fixtures/rtf tests/fixtures/rtf-crashers ;;
    fuzz_vcard) echo fuzz/seeds/vcard tests/fixtures/exchange/contacts tests/fixtures/vcard-roundtrip ;;
    fuzz_ical) echo fuzz/seeds/ical tests/fixtures/exchange/calendar tests/fixtures/exchange/tasks tests/fixtures/ical-roundtrip ;;
    fuzz_mail) echo fuzz/seeds/mail tests/fixtures/exchange/maildir ;;
    *) echo "fuzz: no seeds known for $1" >&2; return 1 ;;
  esac
}

# Inputs each target tries in about a minute on the CI machine.
runs() {
  case "$1" in
    fuzz_document|fuzz_shared) echo 100000 ;;
    fuzz_rtf) echo 50000 ;;
    fuzz_rtf_reader) echo 40000 ;;
    fuzz_vcard) echo 150000 ;;
    fuzz_ical) echo 15000 ;;
    fuzz_mail) echo 300000 ;;
  esac
}

run_one() {
  local target=$1 corpus="$BUILD/corpus/$1" artifacts="$BUILD/artifacts/$1" dir
  # libFuzzer adds what it finds to its corpus folder: give it a copy of the
  # seeds, never the committed folders.
  rm -rf "$corpus" "$artifacts"
  mkdir -p "$corpus" "$artifacts"
  # Named after their path, so that seeds of the same name in two folders
  # both go in.
  for dir in $(seeds "$target"); do
    find "$dir" -type f -size +0 ! -name '*.json' -print0 |
      while IFS= read -r -d '' file; do cp "$file" "$corpus/${file//\//_}"; done
  done
  local limit
  if [ -n "$SECONDS_EACH" ]; then
    limit=(-max_total_time="$SECONDS_EACH")
  else
    limit=(-runs="$(runs "$target")" -max_total_time=180)
  fi
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  QT_QPA_PLATFORM=offscreen QT_HASH_SEED=0 \
    "$BUILD/fuzz/$target" "${limit[@]}" -seed="$SEED" -timeout=25 -rss_limit_mb=2048 \
      -detect_leaks=1 -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" \
      >"$BUILD/logs/$target.log" 2>&1
}

report() {
  local target=$1 status=$2 log="$BUILD/logs/$1.log"
  if [ "$status" -eq 0 ] && grep -q '^Done [0-9]* runs' "$log"; then
    echo "fuzz: $target ok: $(grep -m1 '^Done' "$log")"
    return 0
  fi
  echo "fuzz: $target FAILED (exit $status); last lines of $log:" >&2
  tail -n 40 "$log" >&2
  find "$BUILD/artifacts/$target" -type f -printf "fuzz: $target reproducer: %p\n" >&2
  return 1
}

mkdir -p "$BUILD/logs"
declare -A pids=()
failed=()
# Waits for any running target and reports it.
finish_any() {
  local done_pid status=0
  wait -n -p done_pid "${!pids[@]}" || status=$?
  report "${pids[$done_pid]}" "$status" || failed+=("${pids[$done_pid]}")
  unset "pids[$done_pid]"
}
echo "== fuzzing ${TARGETS[*]} ${SECONDS_EACH:+for ${SECONDS_EACH}s each}${SECONDS_EACH:-for a fixed number of inputs each}, seed $SEED, $JOBS at a time"
for target in "${TARGETS[@]}"; do
  while [ ${#pids[@]} -ge "$JOBS" ]; do finish_any; done
  run_one "$target" &
  pids[$!]=$target
done
while [ ${#pids[@]} -gt 0 ]; do finish_any; done

echo "fuzz: crash and leak reproducers are kept in $BUILD/artifacts/"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: FAILED: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: no faults in ${#TARGETS[@]} targets"
