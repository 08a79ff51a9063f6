#!/usr/bin/env bash
# Throughput figures on the sample disk: baseline tools (dd bs=64K, gzip -6,
# pigz -6 -p2) and the kvtimg runs. Prints one line per measurement: seconds,
# MiB/s of the input and the size of what was written. Asserts nothing.
#
#   bench/run_bench.sh [SAMPLE] [WORKDIR]
#
# SAMPLE defaults to /tmp/kvt-bench/sample.img (bench/make_sample_disk.sh
# builds it), WORKDIR to a fresh temporary directory removed at the end.
# KVTIMG names the kvtimg program (default: build/src/cli/kvtimg). With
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

[[ -r $sample ]] || die "no sample disk at $sample (run bench/make_sample_disk.sh)"
if [[ -z $work ]]; then
  work=$(mktemp -d /tmp/kvt-bench-run-XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
sample_bytes=$(stat -c %s "$sample")

now() { date +%s.%N; }

# Empties the page cache when asked to, so reads come from the disk.
settle() {
  sync
  if [[ ${DROP_CACHES:-0} == 1 ]]; then echo 3 >/proc/sys/vm/drop_caches; fi
}

# report NAME START END OUTPUT_FILE: one line of figures for a finished measurement.
report() {
  local name=$1 start=$2 end=$3 output=$4
  local out_bytes=0
  [[ -e $output ]] && out_bytes=$(stat -c %s "$output")
  awk -v n="$name" -v s="$start" -v e="$end" -v in_b="$sample_bytes" -v out_b="$out_bytes" 'BEGIN {
    t = e - s; if (t <= 0) t = 1e-9
    printf "%-28s %8.2f s %9.1f MiB/s   out %9.1f MiB (%5.1f %%)\n",
           n, t, in_b / 1048576 / t, out_b / 1048576, 100 * out_b / in_b }'
}

# measure NAME OUTPUT_FILE COMMAND...: times COMMAND (which writes OUTPUT_FILE).
measure() {
  local name=$1 output=$2
  shift 2
  rm -f "$output"
  settle
  local start end
  start=$(now)
  "$@"
  end=$(now)
  report "$name" "$start" "$end" "$output"
}

bench_dd() {
  measure "dd bs=64K" "$work/dd.img" \
    dd if="$sample" of="$work/dd.img" bs=64K conv=fsync status=none
}

gzip_to() {  # gzip_to OUTPUT COMMAND...: compresses the sample with COMMAND into OUTPUT
  local output=$1
  shift
  "$@" <"$sample" >"$output"
  sync -f "$output"
}

bench_gzip() {
  measure "gzip -6" "$work/sample.gz" gzip_to "$work/sample.gz" gzip -6 -c
}

bench_pigz() {
  if ! command -v pigz >/dev/null; then
    echo "pigz -6 -p2                  skipped: pigz is not installed"
    return
  fi
  measure "pigz -6 -p2" "$work/sample.pigz.gz" gzip_to "$work/sample.pigz.gz" pigz -6 -p2 -c
}

# ---------------------------------------------------------------------------
# kvtimg measurements. Each function below is a placeholder: fill it in with
# the kvtimg command line, timed through `measure NAME OUTPUT_FILE COMMAND...`
# so its figures line up with the baselines. $kvtimg is the program,
# $sample the source disk, $work the scratch directory.
# ---------------------------------------------------------------------------

kvtimg_ready() {
  if [[ ! -x $kvtimg ]]; then
    echo "$1 skipped: no kvtimg at $kvtimg (set KVTIMG)"
    return 1
  fi
}

# PLACEHOLDER: compressed image of the sample (zlib default level), written to
# $work/sample.kvt, e.g. measure "kvtimg create" "$work/sample.kvt" "$kvtimg" create ...
bench_kvtimg_create() {
  kvtimg_ready "kvtimg create" || return 0
  echo "kvtimg create                not measured yet"
}

# PLACEHOLDER: restore $work/sample.kvt (made by bench_kvtimg_create) onto a
# file of the sample's size, e.g. truncate -s "$sample_bytes" "$work/restored.img".
bench_kvtimg_restore() {
  kvtimg_ready "kvtimg restore" || return 0
  echo "kvtimg restore               not measured yet"
}

# PLACEHOLDER: clone the sample onto a file of its size ($work/clone.img).
bench_kvtimg_clone() {
  kvtimg_ready "kvtimg clone" || return 0
  echo "kvtimg clone                 not measured yet"
}

main() {
  echo "sample: $sample ($((sample_bytes / 1048576)) MiB), work: $work"
  [[ ${DROP_CACHES:-0} == 1 ]] || cat "$sample" >/dev/null
  bench_dd
  bench_gzip
  bench_pigz
  bench_kvtimg_create
  bench_kvtimg_restore
  bench_kvtimg_clone
}

main
