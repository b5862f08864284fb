#!/bin/sh
# Runs one test program in folders of its own: settings, data, cache and the base folder
# of the program's platform folders all live in a temporary folder removed afterwards.
# A program that passed but skipped a test function (QSKIP) ends with the code 77, which
# CTest reports as "Skipped" in its summary: a skip is never counted as a pass.
# Only such a run ends with 77. A Qt Test program ends with its number of failures, so one
# with exactly 77 failures ends with 77 by itself: that, like any other failure, is a failure.
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tabulo-test.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT INT TERM
mkdir -p "$tmp/config" "$tmp/data" "$tmp/cache" "$tmp/runtime" "$tmp/base"
chmod 700 "$tmp/runtime"
export XDG_CONFIG_HOME="$tmp/config"
export XDG_DATA_HOME="$tmp/data"
export XDG_CACHE_HOME="$tmp/cache"
export XDG_RUNTIME_DIR="$tmp/runtime"
export TABULO_BASE_DIR="$tmp/base"
export TMPDIR="$tmp"
export QT_QPA_PLATFORM=offscreen
output="$tmp/output"
{ "$@"; echo $? >"$tmp/code"; } 2>&1 | tee "$output"
code=$(cat "$tmp/code" 2>/dev/null || echo 1)
if [ "$code" -eq 0 ]; then
    if grep -q '^SKIP   :' "$output"; then
        echo "Skipped test functions (the program reports them as skipped, not passed):"
        grep '^SKIP   :' "$output"
        exit 77
    fi
    exit 0
fi
if [ "$code" -eq 77 ]; then
    echo "The test program failed with the code 77 (77 failures): reported as failed, not as skipped."
    exit 1
fi
exit "$code"
