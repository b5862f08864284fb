#!/usr/bin/env bash
# Builds Tabulo and runs every test: installs what is missing, starts a throw-away
# PostgreSQL cluster and the FTP test server on 127.0.0.1, runs CTest, stops them again.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TABULO_BUILD_DIR:-$here/build}"
jobs="$(nproc 2>/dev/null || echo 2)"

bash "$here/scripts/setup-debian.sh"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$jobs"

source "$here/scripts/test-servers.sh"
start_test_servers
trap stop_test_servers EXIT

# The servers started above must be used: a test that needs one fails without it instead of skipping.
export TABULO_REQUIRE_PG=1
export TABULO_REQUIRE_FTP=1
# Tests that fill a small disk mount one of their own: say whether this machine lets them run.
if [ "$(id -u)" -eq 0 ]; then
    echo "Small-disk tests: run as root."
elif unshare --user --map-root-user --mount true 2>/dev/null; then
    echo "Small-disk tests: run in a user and mount namespace of their own."
else
    echo "Small-disk tests: this machine allows no mount (not root, no user namespaces); CTest lists them as skipped."
fi
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 600 "$@"
