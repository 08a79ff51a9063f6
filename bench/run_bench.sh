#!/usr/bin/env bash
# Throughput figures on the sample disk: baseline tools (dd bs=64K, gzip -6,
# pigz -1/-6/-9 -p2, pigz -d) and the kvtimg runs (create at every level,
# restore, clone, info --verify; file to file, every writer ending with
# fsync), and beside the restore a copy out of the same image mounted with
# kvtimg mount (needs root and fusermount3). Prints one line per
# measurement: seconds, MiB/s of the sample's size, the size of what was
# written and, when /usr/bin/time is there, the peak resident memory; then
# each kvtimg row next to its peer with the throughput ratio (and the size
# ratio for compressed images). Asserts nothing.
#
#   bench/run_bench.sh [SAMPLE] [WORKDIR]
#
# SAMPLE defaults to /tmp/kvt-bench/sample.img (bench/make_sample_disk.sh
# builds it), WORKDIR to a fresh temporary directory removed at the end.
# KVTIMG names the kvtimg program (default: build/src/cli/kvtimg). With
# MAKE_SAMPLE=1 a missing sample is made first (bench/make_sample_disk.sh). With
# DROP_CACHES=1 (root) the page cache is dropped before every measurement;
# otherwise the sample is read once first so every tool starts from a warm cache.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
sample=${1:-/tmp/kvt-bench/sample.img}
work=${2:-}
kvtimg=${KVTIMG:-$here/../build/src/cli/kvtimg}

die() {
  echo "run_bench: $*" >&2
  exit 1
}

if [[ ! -r $sample && ${MAKE_SAMPLE:-0} == 1 ]]; then "$here/make_sample_disk.sh" "$sample"; fi
[[ -r $sample ]] || die "no sample disk at $sample (run bench/make_sample_disk.sh)"
if [[ -z $work ]]; then
  work=$(mktemp -d /tmp/kvt-bench-run-XXXXXX)
  trap 'rm -rf --one-file-system "$work"' EXIT
fi
mkdir -p "$work"
sample_bytes=$(stat -c %s "$sample")

now() { date +%s.%N; }

# Empties the page cache when asked to, so reads come from the disk.
settle() {
  sync
  if [[ ${DROP_CACHES:-0} == 1 ]]; then echo 3 >/proc/sys/vm/drop_caches; fi
}

# Seconds and output bytes of every measurement, by name, for the ratios.
declare -A seconds=() outsize=()

# report NAME START END OUTPUT_FILE PEAK_KIB: one line of figures for a finished measurement.
report() {
  local name=$1 start=$2 end=$3 output=$4 peak=$5
  local out_bytes=0
  [[ -e $output ]] && out_bytes=$(stat -c %s "$output")
  seconds[$name]=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')
  outsize[$name]=$out_bytes
  awk -v n="$name" -v s="$start" -v e="$end" -v in_b="$sample_bytes" -v out_b="$out_bytes" \
    -v peak="$peak" 'BEGIN {
    t = e - s; if (t <= 0) t = 1e-9
    mem = peak == "" ? "" : sprintf("   peak %7.1f MiB", peak / 1024)
    printf "%-28s %8.2f s %9.1f MiB/s   out %9.1f MiB (%5.1f %%)%s\n",
           n, t, in_b / 1048576 / t, out_b / 1048576, 100 * out_b / in_b, mem }'
}

# measure NAME OUTPUT_FILE COMMAND...: times COMMAND (which writes
# OUTPUT_FILE; a shell function of this script is fine) and reports it. A
# failing command is reported with its status and its error output.
measure() {
  local name=$1 output=$2
  shift 2
  rm -f "$output"
  settle
  local timer=() peak=""
  if [[ -x /usr/bin/time ]]; then timer=(/usr/bin/time -f %M -o "$work/peak"); fi
  local start end status=0
  start=$(now)
  "${timer[@]}" bash -c '"$@"' measured "$@" 2>"$work/stderr" || status=$?
  end=$(now)
  if ((status != 0)); then
    printf '%-28s failed (status %d): %s\n' "$name" "$status" "$(head -c 300 "$work/stderr")"
    return 0
  fi
  [[ -x /usr/bin/time ]] && peak=$(tail -1 "$work/peak")
  report "$name" "$start" "$end" "$output" "$peak"
}

copy_to() {  # copy_to OUTPUT: dd of the sample in 64 KiB pieces
  dd if="$sample" of="$1" bs=64K conv=fsync status=none
}

gzip_to() {  # gzip_to OUTPUT COMMAND...: compresses the sample with COMMAND into OUTPUT
  local output=$1
  shift
  "$@" <"$sample" >"$output"
  sync -f "$output"
}

# kvtimg without a terminal; its log lines are kept apart from the figures.
run_kvtimg() {
  "$kvtimg" "$@" </dev/null >>"$work/kvtimg.log"
}

create_to() {  # create_to OUTPUT LEVEL
  run_kvtimg create --level "$2" "$sample" "$1"
}

restore_to() {  # restore_to OUTPUT IMAGE: onto a file of the sample's size
  truncate -s "$sample_bytes" "$1"
  run_kvtimg restore --yes "$2" "$1"
}

mounted_copy_to() {  # mounted_copy_to OUTPUT MOUNT: the mounted image's disk, read in order
  dd if="$2/disk" of="$1" bs=1M conv=fsync status=none
}

clone_to() {  # clone_to OUTPUT: onto a file of the sample's size
  truncate -s "$sample_bytes" "$1"
  run_kvtimg clone --yes "$sample" "$1"
}
export -f copy_to gzip_to run_kvtimg create_to restore_to mounted_copy_to clone_to
export sample sample_bytes kvtimg work

gunzip_to() {  # gunzip_to OUTPUT GZ: pigz -d of GZ into OUTPUT
  pigz -d -c "$2" >"$1"
  sync -f "$1"
}

verify_image() {  # verify_image IMAGE
  "$kvtimg" info --verify "$1" </dev/null >>"$work/kvtimg.log"
}
export -f gunzip_to verify_image

bench_baselines() {
  measure "dd bs=64K" "$work/dd.img" copy_to "$work/dd.img"
  rm -f "$work/dd.img"
  measure "gzip -6" "$work/sample.gz" gzip_to "$work/sample.gz" gzip -6 -c
  rm -f "$work/sample.gz"
  if ! command -v pigz >/dev/null; then
    echo "pigz                         skipped: pigz is not installed"
    return
  fi
  local level
  for level in 1 6 9; do
    measure "pigz -$level -p2" "$work/sample-$level.gz" gzip_to "$work/sample-$level.gz" \
      pigz -$level -p2 -c
    [[ $level == 6 ]] || rm -f "$work/sample-$level.gz"
  done
  measure "pigz -d" "$work/unpigz.img" gunzip_to "$work/unpigz.img" "$work/sample-6.gz"
  rm -f "$work/unpigz.img" "$work/sample-6.gz"
}

# compare NAME PEER [SIZE]: NAME's throughput as a multiple of PEER's, and
# with SIZE its output as a multiple of PEER's output.
compare() {
  local name=$1 peer=$2 size=${3:-}
  if [[ -z ${seconds[$name]:-} || -z ${seconds[$peer]:-} ]]; then
    printf '%-28s vs %-14s no figures\n' "$name" "$peer"
    return
  fi
  awk -v n="$name" -v p="$peer" -v tn="${seconds[$name]}" -v tp="${seconds[$peer]}" \
    -v on="${outsize[$name]}" -v op="${outsize[$peer]}" -v size="$size" 'BEGIN {
    if (tn <= 0) tn = 1e-9
    line = sprintf("%-28s vs %-14s %6.2f x throughput", n, p, tp / tn)
    if (size != "" && op > 0) line = line sprintf("   %5.3f x size", on / op)
    print line }'
}

bench_ratios() {
  echo "--- ratios (throughput: the peer's time over kvtimg's)"
  compare "kvtimg create --level low" "pigz -1 -p2" size
  compare "kvtimg create --level medium" "pigz -6 -p2" size
  compare "kvtimg create --level high" "pigz -9 -p2" size
  compare "kvtimg create --level none" "dd bs=64K"
  compare "kvtimg create --level raw" "dd bs=64K"
  compare "kvtimg clone" "dd bs=64K"
  compare "kvtimg restore (medium)" "pigz -d"
  compare "kvtimg restore (medium)" "dd bs=64K"
}

bench_kvtimg() {
  if [[ ! -x $kvtimg ]]; then
    echo "kvtimg                       skipped: no kvtimg at $kvtimg (set KVTIMG)"
    return
  fi
  local level
  for level in low medium high none raw; do
    measure "kvtimg create --level $level" "$work/sample-$level.kvt" \
      create_to "$work/sample-$level.kvt" "$level"
    # Only the default level's image is kept, for the restore below.
    [[ $level == medium ]] || rm -f "$work/sample-$level.kvt"
  done
  if [[ -e $work/sample-medium.kvt ]]; then
    measure "kvtimg info --verify (medium)" "" verify_image "$work/sample-medium.kvt"
    measure "kvtimg restore (medium)" "$work/restored.img" \
      restore_to "$work/restored.img" "$work/sample-medium.kvt"
    if ! cmp -s "$sample" "$work/restored.img"; then
      echo "kvtimg restore               note: the restored file differs from the sample"
    fi
    rm -f "$work/restored.img"
    bench_mounted "$work/sample-medium.kvt"
    rm -f "$work/sample-medium.kvt"
  fi
  measure "kvtimg clone" "$work/clone.img" clone_to "$work/clone.img"
  rm -f "$work/clone.img"
}

# The image read through kvtimg mount, written to a file like the restore.
bench_mounted() {
  local image=$1 mnt=$work/mnt
  if ((EUID != 0)) || ! command -v fusermount3 >/dev/null; then
    echo "kvtimg mount                 skipped: needs root and fusermount3"
    return
  fi
  mkdir -p "$mnt"
  if ! "$kvtimg" mount "$image" "$mnt" </dev/null 2>>"$work/kvtimg.log"; then
    echo "kvtimg mount                 failed: $(tail -1 "$work/kvtimg.log")"
    return
  fi
  measure "kvtimg mount, copy of disk" "$work/mounted.img" \
    mounted_copy_to "$work/mounted.img" "$mnt"
  if ! cmp -s "$sample" "$work/mounted.img"; then
    echo "kvtimg mount                 note: the copy differs from the sample"
  fi
  fusermount3 -u "$mnt" || umount -l "$mnt"
  rm -f "$work/mounted.img"
}

main() {
  echo "sample: $sample ($((sample_bytes / 1048576)) MiB), work: $work"
  [[ ${DROP_CACHES:-0} == 1 ]] || cat "$sample" >/dev/null
  bench_baselines
  bench_kvtimg
  bench_ratios
}

main
