#!/bin/sh
# Runs one test program in folders of its own: settings, data, cache and the base folder
# of the program's platform folders all live in a temporary folder removed afterwards.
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
"$@"
