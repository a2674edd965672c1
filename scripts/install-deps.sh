#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; only what is missing.
set -euo pipefail
pkgs=(build-essential cmake ninja-build ccache pkg-config dpkg-dev
      libgtest-dev libgmock-dev libbenchmark-dev
      qt6-base-dev libgl-dev libxkbcommon-dev libxcb1-dev
      libcurl4-openssl-dev libncurses-dev libssl-dev
      libsqlite3-dev sqlite3 postgresql libpq-dev
      qt6-translations-l10n
      xvfb xauth x11-apps x11-utils iproute2 imagemagick poppler-utils fonts-liberation fonts-liberation2 fonts-dejavu-core tmux xdotool openbox
      bindfs  # the tests of a data directory on a network file system mount one through FUSE
      lintian desktop-file-utils  # the package test runs Debian's own checks
      faketime)  # the tests of the first days of a year set the tools' clock
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
