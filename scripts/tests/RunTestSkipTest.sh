#!/bin/sh
# The test runner never lets a skipped test function pass unseen, and the FTP tests skip without
# the server only when the test command does not demand it.
# Usage: RunTestSkipTest.sh <source folder> <an FTP test program> <the output file test program>
#        <the connection reliability test program>
set -u
src=$(cd "$1" && pwd)
ftpTest="$2"
outputFileTest="$3"
databaseTest="$4"
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Stand-ins for test programs: what Qt Test prints, and the exit code.
program() {
    printf '#!/bin/sh\necho "%s"\nexit %s\n' "$1" "$2" > "$tmp/$3"
    chmod +x "$tmp/$3"
}
totals() { echo "Totals: $1 passed, $2 failed, $3 skipped, 0 blacklisted, 5ms"; }
program "PASS   : A::b()\n$(totals 3 0 0)" 0 passes
program "SKIP   : A::b() needs a server\n$(totals 2 0 1)" 0 skips
# A test's own debug line that begins like a failure (or a skip) is none: Qt Test completes them with a location.
program "PASS   : A::b()\nFAIL!  : this line is printed by the test itself\nSKIP   : and this one\nQDEBUG : A::c() first line\nFAIL!  : A::c() second line of the message\nPASS   : A::c()\n$(totals 4 0 0)" 0 printsFailLikeText
program "SKIP   : A::b() needs a server" 1 skipsAndFails

runner() { sh "$src/cmake/run-test.sh" "$@" >"$tmp/out" 2>&1; echo $?; }

[ "$(runner "$tmp/passes")" -eq 0 ] || fail "a passing program does not pass: $(cat "$tmp/out")"
[ "$(runner "$tmp/printsFailLikeText")" -eq 0 ] || fail "a test's own text fails the program: $(cat "$tmp/out")"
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
failure="FAIL!  : A::b() Compared values are not the same\n   Actual   (a): 1\n   Expected (b): 2\n   Loc: [a.cpp(3)]"
program "$failure\n$(totals 2 0 0)" 0 printsFailExit0
program "SKIP   : A::c() needs a server\n$failure\n$(totals 2 0 1)" 0 skipsAndPrintsFailExit0
program "$(totals 3 2 0)" 0 totalsFailedExit0
program "PASS   : A::b()\n$(totals 1 0 0)" 77 exits77WithoutFailures
# A program that ran no test function passed nothing.
program "" 0 printsNothing
program "$(totals 0 0 0)" 0 countsNoTest
program "PASS   : A::initTestCase()\nPASS   : A::cleanupTestCase()\n$(totals 2 0 0)" 0 runsNoFunction
program "PASS   : A::b()" 0 endsWithoutTotals
printf '#!/bin/sh\necho "PASS   : A::b()"\nkill -SEGV $$\n' > "$tmp/crashes"
chmod +x "$tmp/crashes"
# A program that empties its TMPDIR once its failure is on record: the runner's own record lies elsewhere.
{
    echo '#!/bin/sh'
    printf 'echo "%s"\necho "%s"\n' "$failure" "$(totals 2 1 0)"
    echo 'for i in $(seq 100); do grep -qs "^Totals" "$TMPDIR/output" "$TMPDIR/../output" && break; sleep 0.05; done'
    echo 'rm -rf "$TMPDIR"/* "$TMPDIR"/.[!.]*'
    echo 'exit 0'
} > "$tmp/emptiesTmpdir"
chmod +x "$tmp/emptiesTmpdir"
failing="fails77 skipsAndFails skipsAndFails77 printsFailExit0 skipsAndPrintsFailExit0 totalsFailedExit0
    exits77WithoutFailures crashes printsNothing countsNoTest runsNoFunction endsWithoutTotals emptiesTmpdir"
for name in $failing; do
    code=$(runner "$tmp/$name")
    [ "$code" -ne 0 ] && [ "$code" -ne 77 ] || fail "$name ends with $code, which passes or reads as a skip"
done
runner "$tmp/exits77WithoutFailures" >/dev/null
grep -q "without naming a failure" "$tmp/out" || fail "a bare 77 is not told as such: $(cat "$tmp/out")"
if grep -q "77 failure" "$tmp/out"; then fail "a bare 77 is called 77 failures: $(cat "$tmp/out")"; fi

# A run killed by a time-out cannot clean up after itself: the next run removes what it left.
mkdir "$tmp/runs"
TMPDIR="$tmp/runs" sh "$src/cmake/run-test.sh" sh -c 'kill -KILL "$(cat "$TMPDIR/../runner.pid")"' >/dev/null 2>&1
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
    for name in $failing skips passes printsFailLikeText; do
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
grep -q "printsFailLikeText .*Passed" "$tmp/out" || fail "CTest does not pass the program with text like a failure"
grep -q "13 tests failed out of 16" "$tmp/out" || fail "the summary is wrong: $(cat "$tmp/out")"

# A test that needs a right asks the system for it: as a user who is not root (through the runner, in a user
# namespace where the program seems to be root), the test that gives files to another group skips, not fails.
asUser=""
if [ "$(id -u)" -eq 0 ]; then
    if runuser -u nobody -- test -x "$outputFileTest" 2>/dev/null; then
        asUser="runuser -u nobody --"
    else
        echo "note: $outputFileTest cannot be run as nobody from here; run as root only"
    fi
fi
if [ "$(id -u)" -ne 0 ] || [ -n "$asUser" ]; then
    # A folder of its own outside this script's (which only root may enter).
    nobodyTmp=$(mktemp -d "${TMPDIR:-/tmp}/tabulo-nobody.XXXXXX") || fail "no temporary folder"
    trap 'rm -rf "$tmp" "$nobodyTmp"' EXIT
    [ -z "$asUser" ] || chown nobody "$nobodyTmp"
    code=$($asUser env TMPDIR="$nobodyTmp" sh "$src/cmake/run-test.sh" "$outputFileTest" replacedFile_keepsGroupAndRights \
        >"$tmp/out" 2>&1; echo $?)
    [ "$code" -eq 0 ] || [ "$code" -eq 77 ] || fail "the group test fails for a user who is not root: $(cat "$tmp/out")"
fi

# An FTP test program without the server: skipped, or failed when the server is demanded.
code=$(env -u TABULO_TEST_FTP -u TABULO_TEST_FTP_ROOT -u TABULO_REQUIRE_FTP sh "$src/cmake/run-test.sh" "$ftpTest" \
    >"$tmp/out" 2>&1; echo $?)
[ "$code" -eq 77 ] || fail "without the FTP server the program is not reported as skipped ($code): $(cat "$tmp/out")"
code=$(env -u TABULO_TEST_FTP -u TABULO_TEST_FTP_ROOT TABULO_REQUIRE_FTP=1 sh "$src/cmake/run-test.sh" "$ftpTest" \
    >"$tmp/out" 2>&1; echo $?)
[ "$code" -ne 0 ] && [ "$code" -ne 77 ] || fail "a demanded FTP server that is missing does not fail ($code)"
grep -q "TABULO_REQUIRE_FTP=1" "$tmp/out" || fail "the failure does not say why: $(cat "$tmp/out")"
# A database test program without PostgreSQL: its PostgreSQL tests skip, and end there.
code=$(env -u TABULO_TEST_PG -u TABULO_REQUIRE_PG sh "$src/cmake/run-test.sh" "$databaseTest" >"$tmp/out" 2>&1; echo $?)
[ "$code" -eq 77 ] || fail "without PostgreSQL the database tests are not reported as skipped ($code): $(cat "$tmp/out")"
if grep -q '^FAIL!' "$tmp/out"; then fail "a skipped PostgreSQL test ran on: $(cat "$tmp/out")"; fi
echo "PASS"
