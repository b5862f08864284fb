#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Tabulo need.
# Safe to run again: packages already present are left alone.
set -euo pipefail

packages=(
    # one package a line, so that additions merge cleanly
    build-essential
    cmake
    ninja-build
    pkg-config
    qt6-base-dev
    qt6-base-dev-tools
    libqt6sql6-sqlite
    libqt6sql6-psql
    libqt6svg6
    qt6-qpa-plugins
    qt6-translations-l10n
    libgl-dev
    libcurl4-openssl-dev
    libzip-dev
    libsqlite3-dev
    postgresql
    postgresql-client
    python3
    python3-pyftpdlib
    fonts-liberation
    breeze-icon-theme
    poppler-utils
    unrtf
    libreoffice-writer-nogui
    xdg-utils
    # a desktop of their own for the tests that press real keys: X server, window manager, input
    xvfb
    openbox
    xdotool
)

# One query for the whole list: on a machine that has them all, nothing else runs. It fails for a name
# the package database does not know, and a known package that is not installed has another status.
if status=$(dpkg-query -W -f='${Status}\n' "${packages[@]}" 2>/dev/null) \
    && ! grep -qv '^install ok installed$' <<<"$status"; then
    exit 0
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
