#!/usr/bin/env bash
# Reading a mounted image next to restoring it: makes a medium-level image
# of the sample disk, restores it onto a file, then mounts it with kvtimg
# mount and reads the mounted "disk" from start to end (dd bs=1M), and
# prints seconds and MiB/s of both. Asserts nothing. Needs root (FUSE).
#
#   bench/mount_bench.sh [SAMPLE] [WORKDIR]
#
# SAMPLE defaults to /tmp/kvt-bench/sample.img (bench/make_sample_disk.sh
# builds it), WORKDIR to a fresh temporary directory removed at the end.
# KVTIMG names the kvtimg program (default: build/src/cli/kvtimg). With
# DROP_CACHES=1 the page cache is dropped before each measurement.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
sample=${1:-/tmp/kvt-bench/sample.img}
work=${2:-}
kvtimg=${KVTIMG:-$here/../build/src/cli/kvtimg}

die() {
  echo "mount_bench: $*" >&2
  exit 1
}

[[ -r $sample ]] || die "no sample disk at $sample (run bench/make_sample_disk.sh)"
[[ -x $kvtimg ]] || die "no kvtimg at $kvtimg (set KVTIMG)"
own_work=0
if [[ -z $work ]]; then
  work=$(mktemp -d /tmp/kvt-mount-bench-XXXXXX)
  own_work=1
fi
mkdir -p "$work/mnt"
cleanup() {
  if mountpoint -q "$work/mnt"; then fusermount3 -u "$work/mnt" || umount -l "$work/mnt"; fi
  if ((own_work)) && ! mountpoint -q "$work/mnt"; then rm -rf "$work"; fi
}
trap 'cleanup' EXIT
sample_bytes=$(stat -c %s "$sample")

now() { date +%s.%N; }

settle() {
  sync
  if [[ ${DROP_CACHES:-0} == 1 ]]; then echo 3 >/proc/sys/vm/drop_caches; fi
}

# report NAME START END: seconds and MiB/s of the sample's size.
report() {
  awk -v n="$1" -v s="$2" -v e="$3" -v b="$sample_bytes" 'BEGIN {
    t = e - s; if (t <= 0) t = 1e-9
    printf "%-32s %8.2f s %9.1f MiB/s\n", n, t, b / 1048576 / t }'
}

echo "sample: $sample ($((sample_bytes / 1048576)) MiB), work: $work"
image=$work/sample.kvt
"$kvtimg" create --level medium "$sample" "$image" </dev/null >/dev/null

settle
truncate -s "$sample_bytes" "$work/restored.img"
start=$(now)
"$kvtimg" restore --yes "$image" "$work/restored.img" </dev/null >/dev/null
end=$(now)
report "kvtimg restore (medium)" "$start" "$end"
rm -f "$work/restored.img"

"$kvtimg" mount "$image" "$work/mnt" </dev/null 2>/dev/null
settle
start=$(now)
dd if="$work/mnt/disk" of=/dev/null bs=1M status=none
end=$(now)
report "read of the mounted disk" "$start" "$end"
if ! cmp -s "$sample" "$work/mnt/disk"; then
  echo "read of the mounted disk         note: the mounted disk differs from the sample"
fi
