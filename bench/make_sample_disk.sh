#!/usr/bin/env bash
# Builds the benchmark sample disk: a 512 MiB file holding an ext4 file system
# filled with about 400 MiB of ordinary system files (libraries, data, text),
# so that compression figures reflect a real disk rather than zeros.
#
#   bench/make_sample_disk.sh [OUTPUT]     (default: /tmp/kvt-bench/sample.img)
#
# Needs root (loop mount). SIZE_MIB and FILL_MIB override the two sizes.
set -euo pipefail

out=${1:-/tmp/kvt-bench/sample.img}
size_mib=${SIZE_MIB:-512}
fill_mib=${FILL_MIB:-400}
sources=(/usr/lib /usr/share /usr/include /usr/bin)

die() {
  echo "make_sample_disk: $*" >&2
  exit 1
}

[[ $(id -u) -eq 0 ]] || die "needs root to loop-mount the image"
((fill_mib < size_mib)) || die "FILL_MIB must be below SIZE_MIB"
for tool in mkfs.ext4 mount umount tar find shuf; do
  command -v "$tool" >/dev/null || die "$tool is missing"
done

mkdir -p "$(dirname "$out")"
work=$(mktemp -d /tmp/kvt-sample-XXXXXX)
mnt=$work/mnt
mounted=0
cleanup() {
  if ((mounted)); then umount "$mnt" || echo "make_sample_disk: cannot unmount $mnt" >&2; fi
  rm -rf "$work"
}
trap cleanup EXIT

rm -f "$out"
truncate -s "${size_mib}M" "$out"
mkfs.ext4 -F -q -L kvtsample "$out"
mkdir "$mnt"
mount -o loop "$out" "$mnt"
mounted=1
base_mib=$(df --output=used -BM "$mnt" | tail -1 | tr -dc '0-9')  # journal and metadata

# Pick regular files, in a fixed shuffled order so the sample mixes
# libraries, programs, headers and data, until their space (rounded up to
# 4 KiB blocks) fills the disk to the target; a list keeps the copy to one tar pipe.
candidates=$work/candidates
list=$work/files
find "${sources[@]}" -xdev -type f -readable -printf '%s %p\n' 2>/dev/null >"$candidates" || true
shuf --random-source=<(yes) "$candidates" |
  awk -v limit=$(((fill_mib - base_mib) * 1024 * 1024)) '
    { blocks = int(($1 + 4095) / 4096) * 4096
      if (used + blocks > limit) next
      used += blocks
      sub(/^[0-9]+ /, ""); sub(/^\//, ""); print }' >"$list"
[[ -s $list ]] || die "found no files to copy"

tar -C / --no-recursion -cf - -T "$list" 2>/dev/null | tar -C "$mnt" -xf -
sync -f "$mnt"
used=$(df --output=used -BM "$mnt" | tail -1 | tr -dc '0-9')

umount "$mnt"
mounted=0
echo "sample disk: $out (${size_mib} MiB, ${used} MiB used, $(wc -l <"$list") files)"
