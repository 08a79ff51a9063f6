#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
set -euo pipefail
packages=(
  build-essential cmake pkg-config git
  zlib1g-dev libdeflate-dev libblkid-dev libfuse3-dev fuse3
  libgtest-dev libgmock-dev googletest
  util-linux fdisk e2fsprogs dosfstools mtools
  gzip pigz time locales ccache
  qt6-base-dev xvfb xauth
  # The smallest Debian font with every Japanese character the windows show
  # (1.1 MB; the CJK families are tens of MB).
  fonts-motoya-l-cedar
  dpkg-dev file desktop-file-utils man-db pkexec
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A locale with ',' as decimal separator, for the tests of locale-dependent texts.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null
fi
