#!/usr/bin/env bash
# Installs the Debian packages the editor and its tests need. Quick when all are present.
set -euo pipefail

packages=(
  cmake ninja-build g++ ccache pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libgtk-3-dev libglib2.0-dev libcairo2-dev libpango1.0-dev
  libpulse-dev libsamplerate0-dev libjpeg62-turbo-dev libpng-dev libboost-dev
  fonts-noto-cjk
)
if [ "${1:-}" = "--tests" ]; then
  packages+=(xvfb xauth x11-utils pulseaudio pulseaudio-utils python3 python3-mido python3-scipy
             python3-numpy sox imagemagick xdotool shared-mime-info python3-gi gir1.2-gtk-3.0
             libjpeg-turbo-progs sndfile-programs clang poppler-utils strace libglib2.0-bin
             fusefat dosfstools # a FAT card image, made by mkfs.vfat and mounted in user space
             user-mode-linux kmod dmsetup mtools # the kernel's own FAT driver run as a process, its
                                                 # writes logged sector by sector; the card read apart
             libsndfile1-dev) # libsndfile: the yardstick of bench_sl's WAV load only
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
