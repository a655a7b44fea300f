#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test zvplot.
set -euo pipefail
# libfontconfig1 and libfreetype6: the page renderer the image tests call
# (../shared/tools/render-job, an HP-GL/2 and PCL/RTL interpreter) needs them.
# locales: the tests that our number formatting ignores the process locale
# switch to a German one (a decimal comma), generated below.
pkgs=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev
      libbenchmark-dev binutils liblcms2-dev zlib1g-dev libpng-dev libdeflate-dev hp2xx tmux valgrind
      libfontconfig1 libfreetype6 locales)
SUDO=""; [ "$(id -u)" = 0 ] || SUDO=sudo
missing=()
for p in "${pkgs[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${missing[@]}"
fi

# The locales the tests ask for, generated once: each enabled in
# /etc/locale.gen (uncommented, or added) and locale-gen run only when one
# is not yet there.
locales=("de_DE.UTF-8 UTF-8")
generate=0
for entry in "${locales[@]}"; do
  name=${entry%% *}
  # locale -a writes de_DE.utf8 for de_DE.UTF-8.
  short=$(printf '%s' "$name" | sed 's/\.UTF-8$/.utf8/')
  locale -a 2>/dev/null | grep -qxF "$short" && continue
  generate=1
  if grep -qE "^#? *${entry//./\\.}\$" /etc/locale.gen 2>/dev/null; then
    $SUDO sed -i -E "s/^# *(${entry//./\\.})\$/\\1/" /etc/locale.gen
  else
    echo "$entry" | $SUDO tee -a /etc/locale.gen >/dev/null
  fi
done
if ((generate)); then
  echo "generating locales: ${locales[*]}"
  $SUDO locale-gen
fi
