#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test zvplot.
set -euo pipefail
# libfontconfig1 and libfreetype6: the page renderer the image tests call
# (../shared/tools/render-job, an HP-GL/2 and PCL/RTL interpreter) needs them.
pkgs=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev
      libbenchmark-dev binutils liblcms2-dev zlib1g-dev libpng-dev libdeflate-dev hp2xx tmux valgrind
      libfontconfig1 libfreetype6)
missing=()
for p in "${pkgs[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" = 0 ] || SUDO=sudo
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${missing[@]}"
fi
