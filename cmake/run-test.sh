#!/bin/sh
# Runs one test program in folders of its own: settings, data, cache and the base folder
# of the program's platform folders all live in a temporary folder removed afterwards.
#
# A run is judged by what the program printed as well as by its exit code:
# - a "FAIL!" line, or a "Totals:" line counting failures, is a failure whatever the code;
# - a program that passed but skipped a test function (QSKIP) ends with 77, which CTest
#   reports as "Skipped": a skip is never counted as a pass, and never hides a failure;
# - a Qt Test program ends with its number of failures, so 77 on its own is a failure too.
#
# Tests that mount a small file system need root; without it the program runs in a user and
# mount namespace of its own where that is allowed, so those tests run instead of skipping.
base="${TMPDIR:-/tmp}"

# Folders of earlier runs that were killed (a CTest time-out) before they could clean up.
for old in "$base"/tabulo-test.*; do
    [ -f "$old/runner.pid" ] || continue
    pid=$(cat "$old/runner.pid" 2>/dev/null)
    case "$pid" in '' | *[!0-9]*) continue ;; esac
    kill -0 "$pid" 2>/dev/null || rm -rf "$old"
done

tmp=$(mktemp -d "$base/tabulo-test.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT
trap 'exit 143' INT TERM
echo $$ >"$tmp/runner.pid"
mkdir -p "$tmp/config" "$tmp/data" "$tmp/cache" "$tmp/runtime" "$tmp/base"
chmod 700 "$tmp/runtime"
export XDG_CONFIG_HOME="$tmp/config"
export XDG_DATA_HOME="$tmp/data"
export XDG_CACHE_HOME="$tmp/cache"
export XDG_RUNTIME_DIR="$tmp/runtime"
export TABULO_BASE_DIR="$tmp/base"
export TMPDIR="$tmp"
export QT_QPA_PLATFORM=offscreen

if [ "$(id -u)" -ne 0 ] && unshare --user --map-root-user --mount true 2>/dev/null; then
    set -- unshare --user --map-root-user --mount "$@"
fi

output="$tmp/output"
{ "$@"; echo $? >"$tmp/code"; } 2>&1 | tee "$output"
code=$(cat "$tmp/code" 2>/dev/null || echo 1)

failLines=$(grep -c '^FAIL!  :' "$output")
failTotals=$(sed -n 's/^Totals: [0-9]* passed, \([0-9]*\) failed.*/\1/p' "$output" | awk '{ n += $1 } END { print n + 0 }')
failures=$failLines
[ "$failTotals" -gt "$failures" ] && failures=$failTotals

if [ "$code" -eq 0 ]; then
    if [ "$failures" -gt 0 ]; then
        echo "The test program printed $failures failure(s) but ended with 0: reported as failed."
        exit 1
    fi
    if grep -q '^SKIP   :' "$output"; then
        echo "Skipped test functions (the program reports them as skipped, not passed):"
        grep '^SKIP   :' "$output"
        exit 77
    fi
    exit 0
fi
if [ "$code" -eq 77 ]; then
    if [ "$failures" -gt 0 ]; then
        echo "The test program ended with the code 77 after $failures failure(s): reported as failed, not as skipped."
    else
        echo "The test program ended with the code 77 without naming a failure: reported as failed, not as skipped."
    fi
    exit 1
fi
exit "$code"
