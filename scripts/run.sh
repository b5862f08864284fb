#!/usr/bin/env bash
# Builds Tabulo and starts it. On a first start it offers the embedded database "(lokal)".
# Builds only the program and the libraries it links, optimised and without debug information,
# in a folder of its own, so that it never rebuilds (or waits for) the tests' build.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TABULO_BUILD_DIR:-$here/build-release}"

bash "$here/scripts/setup-debian.sh"
# Configured once: afterwards the build itself configures again when a CMakeLists.txt has changed.
if [ ! -f "$build/build.ninja" ] || [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --parallel "$(nproc 2>/dev/null || echo 2)" --target tabulo
exec "$build/bin/tabulo" "$@"
