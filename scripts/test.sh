#!/usr/bin/env bash
# Builds trax three times (plain; with AddressSanitizer and
# UndefinedBehaviorSanitizer; with ThreadSanitizer, for the read-ahead
# helpers), warnings as errors, and runs every test in each build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)
cmake -S . -B build -DTRAX_TESTS=ON -DTRAX_WERROR=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
cmake -S . -B build-asan -DTRAX_TESTS=ON -DTRAX_WERROR=ON -DTRAX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs"
cmake -S . -B build-tsan -DTRAX_TESTS=ON -DTRAX_WERROR=ON -DTRAX_TSAN=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build build-tsan -j"$jobs"
ctest --test-dir build-tsan --output-on-failure -j"$jobs"
