#!/bin/sh
# Runs one Qt Test program in folders of its own: settings, data, cache and the base folder
# of the program's platform folders all live in a temporary folder removed afterwards.
#
# A run is judged by Qt Test's own result lines as well as by the exit code:
# - a program that ran no test is a failure: it must end with Qt Test's summary ("Totals: …") and name a
#   result besides the passes of initTestCase and cleanupTestCase (a skip of initTestCase is a skip);
# - a failure counted by a summary, or a "FAIL!  :" line that Qt Test completed with its "   Loc: [" line,
#   is a failure whatever the code; a line of the program's own (a debug message) that merely begins like
#   a result line is no result (nor is a "SKIP   :" line without its location a skip);
# - a program that passed but skipped a test function (QSKIP) ends with 77, which CTest
#   reports as "Skipped": a skip is never counted as a pass, and never hides a failure;
# - a Qt Test program ends with its number of failures, so 77 on its own is a failure too.
# The runner's own files (the program's output and exit code) lie beside the program's folders, not in
# them, so nothing the program does to its TMPDIR changes the verdict.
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

run=$(mktemp -d "$base/tabulo-test.XXXXXX") || exit 1
trap 'rm -rf "$run"' EXIT
trap 'exit 143' INT TERM
echo $$ >"$run/runner.pid"
tmp="$run/test"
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

output="$run/output"
{ "$@"; echo $? >"$run/code"; } 2>&1 | tee "$output"
code=$(cat "$run/code" 2>/dev/null || echo 1)
case "$code" in '' | *[!0-9]*) code=1 ;; esac

# Qt Test's result lines: a summary, a function's result, and a failure or skip with its location (the
# lines of its message that follow it are indented by three blanks, its location among them).
set -- $(awk '
    function close_result() {
        if (open != "" && located)
            count[open]++
        open = ""
        located = 0
    }
    open != "" && /^   / {
        if ($0 ~ /^   Loc: \[/)
            located = 1
        next
    }
    { close_result() }
    /^(PASS   |FAIL!  |SKIP   |XFAIL  |XPASS  |BPASS  |BFAIL  |BXPASS |BXFAIL ): [^ ]+::[^ ]+\(/ {
        if ($0 !~ /^PASS   : [^ ]+::(initTestCase|cleanupTestCase)\(\)/)
            results++
    }
    /^FAIL!  : / { open = "fail" }
    /^SKIP   : / { open = "skip" }
    /^Totals: [0-9]+ passed, [0-9]+ failed, [0-9]+ skipped, [0-9]+ blacklisted, [0-9]+ms$/ {
        split($0, field, /[ ,]+/)
        totals++
        failedTotals += field[4]
        skippedTotals += field[6]
    }
    END {
        close_result()
        print totals + 0, results + 0, count["fail"] + 0, failedTotals + 0, count["skip"] + 0, skippedTotals + 0
    }' "$output")
totals=$1 results=$2 failLines=$3 failTotals=$4 skipLines=$5 skipTotals=$6
failures=$failLines
[ "$failTotals" -gt "$failures" ] && failures=$failTotals

if [ "$code" -eq 0 ]; then
    if [ "$failures" -gt 0 ]; then
        echo "The test program printed $failures failure(s) but ended with 0: reported as failed."
        exit 1
    fi
    if [ "$totals" -eq 0 ]; then
        echo "The test program ended with 0 without Qt Test's summary (\"Totals: …\"): it ran no test, or stopped" \
            "before its end. Reported as failed."
        exit 1
    fi
    if [ "$results" -eq 0 ]; then
        echo "The test program ended with 0 without running a test function: reported as failed."
        exit 1
    fi
    if [ "$skipTotals" -gt 0 ] || [ "$skipLines" -gt 0 ]; then
        echo "Skipped test functions (the program reports them as skipped, not passed):"
        grep '^SKIP   : ' "$output"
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
