#!/usr/bin/env bash
# Installs every Debian package that building, running and testing need.
# Idempotent: packages already present are skipped; apt-get update runs once.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git clang lld libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev clang-format
  juce-modules-source
  libfreetype-dev libfontconfig1-dev libpng-dev libjpeg-dev zlib1g-dev libflac-dev
  libogg-dev libvorbis-dev libasound2-dev libjack-jackd2-dev libcurl4-openssl-dev libssl-dev
  libx11-dev libxtst-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev
  libgtk-3-dev libwebkit2gtk-4.0-dev libglu1-mesa-dev mesa-common-dev
  libboost-thread-dev libboost-system-dev
  libxerces-c-dev libsqlite3-dev nlohmann-json3-dev libexempi-dev libxslt1-dev libxml2-dev
  libminizip-dev libcrypto++-dev libsoundtouch-dev libresample1-dev
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev libswscale-dev libvlc-dev
  vlc-plugin-base vlc-plugin-video-output
  libsecret-1-dev
  xvfb xauth x11-utils openbox jackd2 python3 openssl fonts-dejavu-core ffmpeg gdb
  sox soundstretch desktop-file-utils xdg-utils shared-mime-info
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing ${#missing[@]} packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # jackd2 asks whether to enable real-time priority; answer no.
  echo "jackd2 jackd/tweak_rt_limits boolean false" | $SUDO debconf-set-selections
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
