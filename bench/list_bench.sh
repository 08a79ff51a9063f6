#!/usr/bin/env bash
# Drive-list figures: for every configuration DxP given, attaches D loop
# disks of P partitions each (GPT, 4 MiB partitions, a file system on four
# partitions out of five, ext4 and FAT in turn), runs `kvtimg list` and
# prints its wall time and the device opens it made (open and openat calls
# on /dev paths, counted with strace), with the opens per partition. Every
# loop device on the machine is listed, so disks attached by others count
# too; the line says how many lines kvtimg printed. Asserts nothing and is
# not run by CI.
#
#   bench/list_bench.sh [DxP ...]        (root; default 8x25)
#
# KVTIMG names the kvtimg program (default: build/src/cli/kvtimg). TIMEOUT
# bounds each timed run in seconds (default 600); a run that takes longer
# prints ">TIMEOUT" and no open count. Everything it attaches or writes is
# removed at the end.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
kvtimg=${KVTIMG:-$here/../build/src/cli/kvtimg}
timeout_s=${TIMEOUT:-600}
partition_sectors=8192

die() {
  echo "list_bench: $*" >&2
  exit 1
}

[[ $(id -u) == 0 ]] || die "needs root (loop devices)"
[[ -x $kvtimg ]] || die "no kvtimg at $kvtimg"
for tool in losetup partx sfdisk mkfs.ext4 mkfs.vfat strace timeout; do
  command -v "$tool" >/dev/null || die "$tool is missing"
done

work=$(mktemp -d /tmp/kvt-list-bench-XXXXXX)
attached=()
detach_all() {
  local dev
  for dev in "${attached[@]}"; do
    partx -d "$dev" >/dev/null 2>&1 || true
    losetup -d "$dev" >/dev/null 2>&1 || true
  done
  attached=()
}
trap 'detach_all; rm -rf "$work"' EXIT

# Attaches $1 with its partition nodes; the device goes into $dev and into
# the list detach_all works through (no subshell, so the list keeps it).
attach() {
  dev=$(losetup -P --find --show "$1")
  attached+=("$dev")
  partx -a "$dev" >/dev/null 2>&1 || true
  partx -u "$dev" >/dev/null 2>&1 || true
}

# A disk image of $2 partitions at $1, file systems made through a loop
# device that is detached again.
make_template() {
  local image=$1 parts=$2 i
  truncate -s $(((parts * partition_sectors + 4096) * 512)) "$image"
  {
    echo "label: gpt"
    for ((i = 0; i < parts; i++)); do
      echo "start=$((2048 + i * partition_sectors)), size=$partition_sectors"
    done
  } | sfdisk -q "$image"
  attach "$image"
  for ((i = 1; i <= parts; i++)); do
    case $((i % 5)) in
      0) ;;
      1 | 3) mkfs.ext4 -q -F "${dev}p$i" >/dev/null ;;
      *) mkfs.vfat "${dev}p$i" >/dev/null ;;
    esac
  done
  detach_all
}

measure() {
  local disks=$1 parts=$2 i start end seconds opens listed
  make_template "$work/template.img" "$parts"
  for ((i = 0; i < disks; i++)); do
    cp --sparse=always "$work/template.img" "$work/disk$i.img"
    attach "$work/disk$i.img"
  done
  udevadm settle >/dev/null 2>&1 || true
  "$kvtimg" list >/dev/null 2>&1 || true # warm the caches once
  start=$(date +%s.%N)
  if timeout "$timeout_s" "$kvtimg" list >"$work/list.txt" 2>&1; then
    end=$(date +%s.%N)
    seconds=$(echo "$end - $start" | bc -l)
    strace -f -qq -e trace=open,openat -o "$work/trace.txt" "$kvtimg" list >/dev/null 2>&1
    opens=$(grep -c '"/dev/' "$work/trace.txt" || true)
    listed=$(wc -l <"$work/list.txt")
    printf '%dx%d: %.3f s, %d device opens, %.1f per partition, %d lines listed\n' \
      "$disks" "$parts" "$seconds" "$opens" "$(echo "$opens / ($disks * $parts)" | bc -l)" "$listed"
  else
    printf '%dx%d: >%d s (stopped)\n' "$disks" "$parts" "$timeout_s"
  fi
  detach_all
  rm -f "$work"/*.img
}

configs=("$@")
[[ ${#configs[@]} -gt 0 ]] || configs=(8x25)
for config in "${configs[@]}"; do
  [[ $config =~ ^([0-9]+)x([0-9]+)$ ]] || die "not DxP: $config"
  measure "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
done
