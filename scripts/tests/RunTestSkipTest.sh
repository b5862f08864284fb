#!/bin/sh
# The test runner never lets a skipped test function pass unseen, and the FTP tests skip without
# the server only when the test command does not demand it.
# Usage: RunTestSkipTest.sh <source folder> <an FTP test program>
set -u
src="$1"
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
[ "$(runner "$tmp/skipsAndFails")" -eq 1 ] || fail "a skip hides a failure: $(cat "$tmp/out")"

# An FTP test program without the server: skipped, or failed when the server is demanded.
code=$(env -u TABULO_TEST_FTP -u TABULO_TEST_FTP_ROOT -u TABULO_REQUIRE_FTP sh "$src/cmake/run-test.sh" "$ftpTest" \
    >"$tmp/out" 2>&1; echo $?)
[ "$code" -eq 77 ] || fail "without the FTP server the program is not reported as skipped ($code): $(cat "$tmp/out")"
code=$(env -u TABULO_TEST_FTP -u TABULO_TEST_FTP_ROOT TABULO_REQUIRE_FTP=1 sh "$src/cmake/run-test.sh" "$ftpTest" \
    >"$tmp/out" 2>&1; echo $?)
[ "$code" -ne 0 ] && [ "$code" -ne 77 ] || fail "a demanded FTP server that is missing does not fail ($code)"
grep -q "TABULO_REQUIRE_FTP=1" "$tmp/out" || fail "the failure does not say why: $(cat "$tmp/out")"
echo "PASS"
