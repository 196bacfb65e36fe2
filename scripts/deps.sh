#!/usr/bin/env bash
# Installs the Debian packages that Moriva needs to build, test and run.
# Idempotent: asks dpkg first and calls apt-get only for what is missing.
#   scripts/deps.sh          build, tests and the program
#   scripts/deps.sh bench    also the tools the benchmarks compare against
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ make pkg-config
  # fuzzing and the sanitizer runtime of clang
  clang libclang-rt-14-dev
  # libraries
  qt6-base-dev libpulse-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
  # the program at run time: fonts of the Japanese UI, the offscreen/xcb platform plugins
  fonts-ipafont qt6-qpa-plugins
  # integration tests against a real sound server; sample book generation
  pulseaudio pulseaudio-utils sox
  # build cache; the GUI: SVG icons, D-Bus; screenshots and key presses under a virtual screen
  ccache qt6-svg-dev xvfb xauth xdotool x11-utils python3-pyatspi at-spi2-core
  # help (Qt Help and qhelpgenerator), the demo book's voice, desktop files and the .deb
  qt6-tools-dev qt6-tools-dev-tools espeak-ng desktop-file-utils appstream dpkg-dev
)
if [[ "${1:-}" == bench ]]; then
  packages+=(ffmpeg soundstretch hyperfine valgrind heaptrack bc)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "deps.sh: installing ${missing[*]}" >&2
SUDO=""
if [[ $(id -u) -ne 0 ]]; then
  if command -v sudo >/dev/null; then SUDO=sudo; else
    echo "deps.sh: missing packages (${missing[*]}) and no root rights to install them" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
if ! $SUDO apt-get install -y --no-install-recommends "${missing[@]}"; then
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
