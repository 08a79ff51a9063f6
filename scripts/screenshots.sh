#!/usr/bin/env bash
# Starts the real kvt under Xvfb in each of the six languages and saves
# pictures of every page and of the Info window under build/screenshots/.
# As root it first attaches a loop disk with an ext4 and a FAT partition,
# so the drive pages show a real disk with its partitions and letters.
# Usage: scripts/screenshots.sh [build folder]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
kvt=$build/src/app/kvt
out=$build/screenshots
[ -x "$kvt" ] || { echo "screenshots: $kvt not built" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "screenshots: xvfb-run missing (install xvfb)" >&2; exit 1; }

work=$(mktemp -d)
loop=
cleanup() {
  if [ -n "$loop" ]; then
    partx -d "$loop" 2>/dev/null || true
    losetup -d "$loop" || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

if [ "$(id -u)" = 0 ] && command -v losetup >/dev/null && command -v sfdisk >/dev/null; then
  truncate -s 64M "$work/disk.img"
  printf 'label: dos\n,32M,83\n,,c\n' | sfdisk -q "$work/disk.img"
  if loop=$(losetup -f -P --show "$work/disk.img" 2>/dev/null); then
    partx -a "$loop" 2>/dev/null || true
    mkfs.ext4 -q -F "${loop}p1"
    mkfs.vfat "${loop}p2" >/dev/null
  else
    loop=
    echo "screenshots: no loop device; the drive pages show this machine's drives only" >&2
  fi
fi

rm -rf "$out"
languages=(Deutsch English Japanese Francaise Italiano Espanol)
for i in "${!languages[@]}"; do
  name=${languages[$i]}
  settings=$work/settings-$name.reg
  printf '[HKEY_LOCAL_MACHINE\\SOFTWARE\\NOLDAK_RededZazuzuv]\n"Language"=dword:%08x\n' \
    $((i + 1)) >"$settings"
  # A device whose reads hang would hang the program: give up instead.
  KVT_SETTINGS=$settings KVT_SCREENSHOT=$PWD/$out/$name \
    timeout 300 xvfb-run -a -s "-screen 0 1024x768x24" "$kvt"
  echo "screenshots: $out/$name: $(ls "$out/$name" | tr '\n' ' ')"
done
