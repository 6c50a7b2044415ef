#!/usr/bin/env bash
# Runs every built fuzz target for the given number of seconds on a scratch
# copy of its committed seed corpus; a crash fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

shopt -s nullglob
targets=(build/fuzz/fuzz/fuzz_*)
((${#targets[@]})) || { echo "fuzz: no targets built" >&2; exit 1; }
for target in "${targets[@]}"; do
  name=${target##*/fuzz_}
  mkdir -p "$scratch/$name"
  [[ -d fuzz/corpus/$name ]] && cp -r "fuzz/corpus/$name/." "$scratch/$name/"
  echo "fuzz: $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -print_final_stats=0 \
    -artifact_prefix="$scratch/" "$scratch/$name" 2>"$scratch/$name.log" || {
      tail -n 40 "$scratch/$name.log" >&2; exit 1; }
done
echo "fuzz: ${#targets[@]} targets ran clean"
