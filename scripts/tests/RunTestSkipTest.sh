#!/bin/sh
# The test runner never lets a skipped test function pass unseen, and the FTP tests skip without
# the server only when the test command does not demand it.
# Usage: RunTestSkipTest.sh <source folder> <an FTP test program>
set -u
src=$(cd "$1" && pwd)
ftpTest="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Stand-ins for test programs: what Qt Test prints, and the exit code.
program() {
    printf '#!/bin/sh\necho "%s"\nexit %s\n' "$1" "$2" > "$tmp/$3"
    chmod +x "$tmp/$3"
}
program "PASS   : A::b()" 0 passes
program "SKIP   : A::b() needs a server" 0 skips
program "SKIP   : A::b() needs a server" 1 skipsAndFails

runner() { sh "$src/cmake/run-test.sh" "$@" >"$tmp/out" 2>&1; echo $?; }

[ "$(runner "$tmp/passes")" -eq 0 ] || fail "a passing program does not pass: $(cat "$tmp/out")"
[ "$(runner "$tmp/skips")" -eq 77 ] || fail "a program that skipped is not reported as skipped: $(cat "$tmp/out")"
grep -q "A::b() needs a server" "$tmp/out" || fail "the skipped function is not named: $(cat "$tmp/out")"

# A Qt Test program ends with its number of failures: 77 failed rows end with 77, as a skip would.
{
    echo '#!/bin/sh'
    i=1
    while [ "$i" -le 77 ]; do
        echo "echo 'FAIL!  : A::b(row $i) Compared values are not the same'"
        i=$((i + 1))
    done
    echo "echo 'Totals: 3 passed, 77 failed, 0 skipped, 0 blacklisted, 12ms'"
    echo 'exit 77'
} > "$tmp/fails77"
chmod +x "$tmp/fails77"
program "SKIP   : A::b() needs a server" 77 skipsAndFails77
# Failures printed by a program whose exit code does not count them.
program "FAIL!  : A::b() Compared values are not the same" 0 printsFailExit0
program "SKIP   : A::c() needs a server\nFAIL!  : A::b() Compared values are not the same" 0 skipsAndPrintsFailExit0
program "Totals: 3 passed, 2 failed, 0 skipped, 0 blacklisted, 5ms" 0 totalsFailedExit0
program "PASS   : A::b()\nTotals: 1 passed, 0 failed, 0 skipped, 0 blacklisted, 5ms" 77 exits77WithoutFailures
printf '#!/bin/sh\necho "PASS   : A::b()"\nkill -SEGV $$\n' > "$tmp/crashes"
chmod +x "$tmp/crashes"
failing="fails77 skipsAndFails skipsAndFails77 printsFailExit0 skipsAndPrintsFailExit0 totalsFailedExit0
    exits77WithoutFailures crashes"
for name in $failing; do
    code=$(runner "$tmp/$name")
    [ "$code" -ne 0 ] && [ "$code" -ne 77 ] || fail "$name ends with $code, which passes or reads as a skip"
done
runner "$tmp/exits77WithoutFailures" >/dev/null
grep -q "without naming a failure" "$tmp/out" || fail "a bare 77 is not told as such: $(cat "$tmp/out")"
if grep -q "77 failure" "$tmp/out"; then fail "a bare 77 is called 77 failures: $(cat "$tmp/out")"; fi

# A run killed by a time-out cannot clean up after itself: the next run removes what it left.
mkdir "$tmp/runs"
TMPDIR="$tmp/runs" sh "$src/cmake/run-test.sh" sh -c 'kill -KILL "$(cat "$TMPDIR/runner.pid")"' >/dev/null 2>&1
left=$(ls -d "$tmp/runs"/tabulo-test.* 2>/dev/null | wc -l)
[ "$left" -eq 1 ] || fail "the killed run left $left folders (expected its own)"
TMPDIR="$tmp/runs" sh "$src/cmake/run-test.sh" "$tmp/passes" >/dev/null 2>&1
left=$(ls -d "$tmp/runs"/tabulo-test.* 2>/dev/null | wc -l)
[ "$left" -eq 0 ] || fail "the next run left $left folders of a killed run"

# The same programs registered with CTest as every test is: each failing one is a failure, the skipping one a
# skip, the passing one a pass.
mkdir "$tmp/ctest"
{
    echo 'cmake_minimum_required(VERSION 3.16)'
    echo 'project(RunTestSkip NONE)'
    echo 'enable_testing()'
    echo "include(\"$src/cmake/TabuloTesting.cmake\")"
    for name in $failing skips passes; do
        echo "tabulo_register_test($name \"$tmp/$name\" 60)"
    done
} > "$tmp/ctest/CMakeLists.txt"
cmake -S "$tmp/ctest" -B "$tmp/ctest/build" >"$tmp/out" 2>&1 || fail "the stand-in project does not configure: $(cat "$tmp/out")"
code=$(ctest --test-dir "$tmp/ctest/build" >"$tmp/out" 2>&1; echo $?)
[ "$code" -ne 0 ] || fail "CTest passes a run with failures: $(cat "$tmp/out")"
for name in $failing; do
    grep -q " $name .*Failed" "$tmp/out" || fail "CTest does not list $name as failed: $(cat "$tmp/out")"
done
grep -q "skips .*Skipped" "$tmp/out" || fail "CTest does not list the skip as skipped: $(cat "$tmp/out")"
grep -q "passes .*Passed" "$tmp/out" || fail "CTest does not pass the passing program: $(cat "$tmp/out")"
grep -q "8 tests failed out of 10" "$tmp/out" || fail "the summary is wrong: $(cat "$tmp/out")"

# An FTP test program without the server: skipped, or failed when the server is demanded.
code=$(env -u TABULO_TEST_FTP -u TABULO_TEST_FTP_ROOT -u TABULO_REQUIRE_FTP sh "$src/cmake/run-test.sh" "$ftpTest" \
    >"$tmp/out" 2>&1; echo $?)
[ "$code" -eq 77 ] || fail "without the FTP server the program is not reported as skipped ($code): $(cat "$tmp/out")"
code=$(env -u TABULO_TEST_FTP -u TABULO_TEST_FTP_ROOT TABULO_REQUIRE_FTP=1 sh "$src/cmake/run-test.sh" "$ftpTest" \
    >"$tmp/out" 2>&1; echo $?)
[ "$code" -ne 0 ] && [ "$code" -ne 77 ] || fail "a demanded FTP server that is missing does not fail ($code)"
grep -q "TABULO_REQUIRE_FTP=1" "$tmp/out" || fail "the failure does not say why: $(cat "$tmp/out")"
echo "PASS"
