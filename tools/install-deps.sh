#!/usr/bin/env bash
# Installs what building and testing Folvex needs (Debian packages), skipping
# what is there already.  Runs as root (or through sudo when available).
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config python3
          zlib1g-dev libdeflate-dev libpng-dev libtiff-dev libjpeg-dev
          libgtest-dev libbenchmark-dev libhpdf-dev clang libclang-rt-dev
          qpdf poppler-utils fonts-urw-base35 fonts-dejavu-core groff-base)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq "${missing[@]}"
fi
