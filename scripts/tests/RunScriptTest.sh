#!/bin/sh
# The start script builds the program and what it links, optimised, and nothing else.
# Usage: RunScriptTest.sh <source folder> <configured build folder>
set -eu
src="$1"
build="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }

# 1. The script asks for exactly the program target in a Release configuration. Stand-ins for
#    cmake and dpkg-query record the calls; the started "program" only says that it ran.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/stubs" "$tmp/build/bin"
cat > "$tmp/stubs/cmake" <<'STUB'
#!/bin/sh
echo "$*" >> "$CALLS"
STUB
cat > "$tmp/stubs/dpkg-query" <<'STUB'
#!/bin/sh
echo "dpkg-query $*" >> "$CALLS"
echo "install ok installed"
STUB
printf '#!/bin/sh\necho "started $*"\n' > "$tmp/build/bin/tabulo"
chmod +x "$tmp/stubs/cmake" "$tmp/stubs/dpkg-query" "$tmp/build/bin/tabulo"
out=$(CALLS="$tmp/calls" TABULO_BUILD_DIR="$tmp/build" PATH="$tmp/stubs:$PATH" bash "$src/scripts/run.sh" /debug)
[ "$out" = "started /debug" ] || fail "the program was not started with the arguments: $out"
grep -q -- "-DCMAKE_BUILD_TYPE=Release" "$tmp/calls" || fail "not configured as Release: $(cat "$tmp/calls")"
builds=$(grep -- "--build" "$tmp/calls") || fail "nothing built"
[ "$(echo "$builds" | wc -l)" -eq 1 ] || fail "more than one build call: $builds"
targets=$(echo "$builds" | sed -n 's/.*--target \(.*\)$/\1/p')
[ "$targets" = "tabulo" ] || fail "builds the targets '$targets' instead of the program alone: $builds"

# 2. On a built tree the packages are checked in one query, and the build folder is not configured
#    again (the build configures itself when a CMakeLists.txt changed).
touch "$tmp/build/build.ninja" "$tmp/build/CMakeCache.txt"
: > "$tmp/calls"
out=$(CALLS="$tmp/calls" TABULO_BUILD_DIR="$tmp/build" PATH="$tmp/stubs:$PATH" bash "$src/scripts/run.sh")
[ "$out" = "started " ] || fail "the program was not started on a built tree: $out"
[ "$(grep -c '^dpkg-query' "$tmp/calls")" -eq 1 ] || fail "more than one package query: $(cat "$tmp/calls")"
if grep -q -- "-DCMAKE_BUILD_TYPE" "$tmp/calls"; then fail "configured a built tree again: $(cat "$tmp/calls")"; fi
grep -q -- "--build .* --target tabulo" "$tmp/calls" || fail "the built tree was not brought up to date: $(cat "$tmp/calls")"

# 3. What the program target needs holds no test, test support or benchmark.
if command -v ninja >/dev/null && [ -f "$build/build.ninja" ]; then
    cmds=$(ninja -C "$build" -t commands bin/tabulo) || fail "no commands for the program target"
    [ -n "$cmds" ] || fail "no commands for the program target"
    extra=$(echo "$cmds" | grep -E '/tests/|bench|testsupport|Qt6Test' | head -3 || true)
    [ -z "$extra" ] || fail "building the program also builds: $extra"
fi
echo "PASS"
