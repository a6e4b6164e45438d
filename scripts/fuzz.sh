#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang in build-fuzz/ and runs each one
# for a while over a copy of its seed corpus (and with its dictionary from
# fuzz/dict/, when it has one).
#
#   scripts/fuzz.sh [seconds] [harness...]
#
# seconds: how long each harness runs (default 10); all of them run at the
# same time.  Without harness names every harness in fuzz/ runs.  One line
# per harness tells its executions and its result; the exit code is 1 when
# any harness found a crash, a leak, a time-out or ran out of memory (the
# input is kept in build-fuzz/fuzz-run/<harness>/), 2 when the build failed.
set -euo pipefail

seconds="${1:-10}"
shift || true
case "$seconds" in
  '' | *[!0-9]*) echo "usage: scripts/fuzz.sh [seconds] [harness...]" >&2; exit 2 ;;
esac

top="$(cd "$(dirname "$0")/.." && pwd)"
build="$top/build-fuzz"
run="$build/fuzz-run"

# What the fuzzing build needs beyond the ordinary build: clang and its
# runtime libraries (libFuzzer and the sanitizers).
"$top/scripts/deps.sh" clang libclang-rt-14-dev

mkdir -p "$build"
log="$build/fuzz-build.log"
if ! { CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DTRAX_FUZZ=ON -DTRAX_TESTS=OFF -DTRAX_WERROR=ON &&
       cmake --build "$build" --target trax_fuzzers -j "$(nproc)"; } >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "fuzz: the build failed; see $log" >&2
  exit 2
fi

harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for src in "$top"/fuzz/fuzz_*.cpp; do
    harnesses+=("$(basename "$src" .cpp)")
  done
fi

rm -rf "$run"
mkdir -p "$run/tmp"
export TMPDIR="$run/tmp"
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

pids=()
for h in "${harnesses[@]}"; do
  exe="$build/fuzz/$h"
  if [ ! -x "$exe" ]; then
    echo "fuzz: no harness $h" >&2
    exit 2
  fi
  dir="$run/$h"
  mkdir -p "$dir/corpus"
  if [ -d "$top/fuzz/corpus/$h" ]; then
    cp -r "$top/fuzz/corpus/$h/." "$dir/corpus/"
  fi
  dict=()
  if [ -f "$top/fuzz/dict/$h.dict" ]; then
    dict=(-dict="$top/fuzz/dict/$h.dict")
  fi
  (
    cd "$dir"
    set +e
    "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "${dict[@]}" \
      -artifact_prefix="$dir/" -print_final_stats=1 corpus >"$dir/log" 2>&1
    echo $? >"$dir/rc"
  ) &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid" || true
done

failed=0
for h in "${harnesses[@]}"; do
  dir="$run/$h"
  rc="$(cat "$dir/rc" 2>/dev/null || echo 1)"
  execs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/log" | grep -o '[0-9]*$' | tail -n 1 || true)"
  if [ -z "$execs" ]; then
    execs="$(grep -oE '^#[0-9]+' "$dir/log" | tail -n 1 | tr -d '#' || true)"
  fi
  artifact="$(cd "$dir" && ls crash-* leak-* timeout-* oom-* 2>/dev/null | head -n 1 || true)"
  if [ "$rc" -eq 0 ]; then
    result="ok"
  else
    failed=1
    result="FAILED (exit $rc${artifact:+, input $dir/$artifact}; log $dir/log)"
  fi
  printf '%-20s %10s executions  %s\n' "$h" "${execs:-0}" "$result"
done
rm -rf "$run/tmp"
exit "$failed"
