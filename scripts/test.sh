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
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 600 "$@"
