#!/usr/bin/env bash
# Installs every Debian package the simulator builds, runs and tests with.
# Safe to run again: it only calls apt-get when something is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-httpserver-dev qt6-websockets-dev
  libsdl2-dev libsndfile1-dev libmpg123-dev libsoxr-dev libfluidsynth-dev timgm6mb-soundfont
  libzip-dev libqrencode-dev iproute2
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev ffmpeg
  libespeak-ng-dev espeak-ng-data
  mecab libmecab-dev mecab-ipadic-utf8
  open-jtalk open-jtalk-mecab-naist-jdic
  fonts-ipafont-gothic fonts-ipafont-mincho fontconfig libfontconfig-dev qt6-translations-l10n
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth x11-utils xdotool openbox python3 libxrandr-dev
  dbus dbus-daemon at-spi2-core python3-pyatspi
  desktop-file-utils appstream librsvg2-bin dpkg-dev fakeroot file lintian man-db
  clang libclang-rt-14-dev
  chromium
)
# Open JTalk's voice lives in Debian's contrib component; the program falls back to
# espeak-ng when it is absent, so failing to get it is not fatal.
optional=(hts-voice-nitech-jp-atr503-m001)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing() {
  local p out=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || out+=("$p")
  done
  echo "${out[@]:-}"
}

need=$(missing "${packages[@]}")
want=$(missing "${optional[@]}")
if [ -z "$need" ] && [ -z "$want" ]; then
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
updated=0
update() { [ "$updated" -eq 1 ] || { $SUDO apt-get update -qq; updated=1; }; }

if [ -n "$need" ]; then
  update
  # shellcheck disable=SC2086
  $SUDO apt-get install -y -qq --no-install-recommends $need
fi

if [ -n "$want" ]; then
  update
  # A name other packages only suggest is "shown" even with nothing to install: ask for versions.
  if [ -z "$(apt-cache madison hts-voice-nitech-jp-atr503-m001 2>/dev/null)" ]; then
    # Enable contrib on the machine's existing Debian sources.
    if [ -f /etc/apt/sources.list.d/debian.sources ] &&
       ! grep -q 'contrib' /etc/apt/sources.list.d/debian.sources; then
      $SUDO sed -i 's/^Components: main$/Components: main contrib/' /etc/apt/sources.list.d/debian.sources
    elif [ -f /etc/apt/sources.list ] && ! grep -q 'contrib' /etc/apt/sources.list; then
      $SUDO sed -i -E 's/^(deb .* main)$/\1 contrib/' /etc/apt/sources.list
    fi
    $SUDO apt-get update -qq || true
  fi
  # shellcheck disable=SC2086
  $SUDO apt-get install -y -qq --no-install-recommends $want ||
    echo "setup: the Open JTalk voice is not available; speech falls back to espeak-ng" >&2
fi
