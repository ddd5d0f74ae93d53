#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
# Safe to run again: it asks apt only for what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-qpa-plugins libgl-dev libxcb-xkb-dev
  zlib1g-dev libasound2-dev libudev-dev
  console-setup-linux fonts-dejavu-core
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # clang builds the fuzzer and the AddressSanitizer build (its sanitizer
  # runtimes and libFuzzer come with libclang-rt); GCC's ThreadSanitizer
  # runtime is libtsan2, its others libasan8 and libubsan1.
  clang libclang-rt-14-dev libasan8 libtsan2 libubsan1
  # The layout of the C++ files is checked with the formatter of this clang.
  clang-format-14
  xvfb xauth socat xdotool imagemagick openbox
  picocom tio minicom
  # File transfers run lrzsz's sx/sb/sz and rx/rb/rz; its tests use them as
  # the far end too.
  lrzsz
  # Network ports are tested against a real ser2net (RFC 2217 and raw TCP).
  ser2net
  desktop-file-utils librsvg2-bin file
  # The end-to-end board peers are Python scripts.
  python3
  # The screen-reader and zoom tests read the window through the accessibility bus:
  # a session bus of its own, at-spi's bus launcher and registry, pyatspi.
  dbus-daemon dbus-bin at-spi2-core python3-pyatspi
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
