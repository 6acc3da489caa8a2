#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the GIF fuzzer with clang (the main build may use another compiler)
# and runs it for a while on a corpus seeded from the conformance suite.
#   run-fuzzer.sh SOURCE_DIR WORK_DIR SECONDS
# Exits 77 (skipped) when clang or its fuzzing runtime is missing.
set -eu
source_dir=$1
work_dir=$2
seconds=$3

clang=""
for candidate in clang++ clang++-14; do
  if command -v "$candidate" >/dev/null 2>&1; then
    clang=$candidate
    break
  fi
done
if [ -z "$clang" ]; then
  echo "clang++ not found: fuzzing skipped (scripts/install-deps.sh --test installs it)"
  exit 77
fi

mkdir -p "$work_dir/corpus"
cp "$source_dir"/tests/gif/suite/gifs/*.gif "$work_dir/corpus/"

if ! "$clang" -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined \
    -fno-sanitize-recover=undefined \
    -I"$source_dir/gif" -I"$source_dir/tests/gif" \
    "$source_dir/tests/fuzz/GifFuzzer.cpp" \
    "$source_dir/tests/gif/GiflibReference.cpp" \
    "$source_dir/gif/GifDecoder.cpp" \
    "$source_dir/gif/GifSource.cpp" \
    "$source_dir/gif/GifSourceUnix.cpp" \
    "$source_dir/gif/GifLoopCache.cpp" \
    "$source_dir/gif/LzwDecoder.cpp" \
    "$source_dir/gif/ByteBuffer.cpp" \
    -lgif -o "$work_dir/gif-fuzzer" 2>"$work_dir/build.log"; then
  if grep -q "libclang_rt.fuzzer\|cannot find.*fuzzer" "$work_dir/build.log"; then
    cat "$work_dir/build.log"
    echo "clang's fuzzing runtime is missing: fuzzing skipped"
    exit 77
  fi
  cat "$work_dir/build.log"
  exit 1
fi

# Findings land in WORK_DIR as crash-*, leak-*, timeout-* files.
cd "$work_dir"
exec ./gif-fuzzer -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=65536 -print_final_stats=1 corpus
