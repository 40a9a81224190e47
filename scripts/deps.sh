#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing;
# the package lists are refreshed only when something has to be installed.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config lld
  libgtest-dev libgmock-dev libbenchmark-dev
  libexpat1-dev libsqlite3-dev sqlite3 libpng-dev libjpeg-dev libjpeg-turbo-progs zlib1g-dev
  libpixman-1-dev libicu-dev libcairo2-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
  qt6-base-dev libgl-dev
  # The tablet benchmark hands pen events to the toolkit where the window system does.
  qt6-base-private-dev
  # Independent readers and writers that the image-format tests compare against.
  pngcheck python3-pil libimage-exiftool-perl netpbm python3-psd-tools
  golang-golang-x-image-dev
  # Second XML reader for the brush variant files; the peer of the live stroke benchmark.
  libxml2-utils libmypaint-dev
  # The plain scanline fill the bucket benchmark compares against.
  libopencv-imgproc-dev
  # The desktop session test: an X server, a window manager, mouse and keys, screenshots.
  xvfb openbox xdotool x11-apps x11-utils
  # The fuzz targets' compiler and its libFuzzer run time (the clang build).
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
