#!/usr/bin/env bash
# Installs every Debian package vesk2 needs; does nothing when all are present.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
  libboost-regex-dev libarchive-dev libcurl4-openssl-dev libmp3lame-dev
  libssl-dev zlib1g-dev liblzma-dev libzstd-dev libgtest-dev libgmock-dev libbenchmark-dev
  python3-pyftpdlib clang libclang-rt-14-dev
  xdg-utils
  curl
  xvfb xauth fonts-noto-cjk libxcb1-dev
  lame
  libarchive-tools gcab
  bindfs
  openssl curl
)
missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
