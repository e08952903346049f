#!/bin/sh
# Runs every fuzz target built in a folder from its seed corpus (tests/fuzz/corpus/<name>); the
# inputs it finds go to a throw-away folder, never into the repository. The remaining arguments go to
# libFuzzer, e.g. -runs=3000 for the bounded run of `make test`, -max_total_time=600 for a longer one.
# Usage: run_fuzz.sh <build folder> [libFuzzer arguments...]
set -eu
build=$(cd "$1" && pwd)
shift
here=$(cd "$(dirname "$0")/.." && pwd)
found=0
for program in "$build"/*_fuzz; do
  [ -x "$program" ] || continue
  found=1
  name=$(basename "$program" _fuzz)
  work=$(mktemp -d "${TMPDIR:-/tmp}/orvalin-fuzz-$name.XXXXXX")
  echo "== $name"
  if ! (cd "$work" && "$program" -print_final_stats=1 "$@" "$work" "$here/tests/fuzz/corpus/$name" 2>"$work/log"); then
    tail -n 60 "$work/log"
    echo "fuzz target $name failed; its log and crash input are in $work" >&2
    exit 1
  fi
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done )' "$work/log" || true
  rm -rf "$work"
done
[ "$found" = 1 ] || { echo "no fuzz targets in $build" >&2; exit 1; }
