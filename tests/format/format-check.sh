#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails, naming each file, when a C or C++ source differs from what
# clang-format makes of it; `clang-format -i FILE` mends one.
#   format-check.sh SOURCE_DIR CLANG_FORMAT
set -u
root=$1
tool=${2:-}
if [ -z "$tool" ] || ! command -v "$tool" >/dev/null 2>&1; then
    echo "clang-format not found: skipped"
    exit 77
fi
cd "$root" || exit 1
# The conformance suite is someone else's code; build trees are not ours to check.
files=$(find . \( -path ./tests/gif/suite -o -path ./.git -o -name 'build*' \) -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print | sort)
status=0
count=0
for file in $files; do
    count=$((count + 1))
    if ! "$tool" --dry-run --Werror "$file" >/dev/null 2>&1; then
        echo "not formatted: $file"
        "$tool" "$file" | diff -u "$file" - | head -20
        status=1
    fi
done
echo "$count files checked"
exit $status
