#!/usr/bin/env bash
# Builds trax and runs it on the example tree that comes with it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build >/dev/null
cmake --build build --target trax -j"$(nproc)" >/dev/null
export TRAX_DRIVES="C=$PWD/example|EXAMPLE"
set -x
build/trax 'C:\*.*' /l
