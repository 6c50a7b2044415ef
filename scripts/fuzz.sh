#!/usr/bin/env bash
# Runs every built fuzz target for the given number of seconds on a scratch
# copy of its committed seed corpus, as many at once as there are cores
# (JW_FUZZ_JOBS overrides); a crash in any target fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

shopt -s nullglob
targets=(build/fuzz/fuzz/fuzz_*)
((${#targets[@]})) || { echo "fuzz: no targets built" >&2; exit 1; }

run_target() {
  local target=$1 name=${1##*/fuzz_}
  mkdir -p "$scratch/$name"
  [[ -d fuzz/corpus/$name ]] && cp -r "fuzz/corpus/$name/." "$scratch/$name/"
  if "$target" -max_total_time="$seconds" -print_final_stats=0 \
    -artifact_prefix="$scratch/$name-" "$scratch/$name" 2>"$scratch/$name.log"; then
    echo "fuzz: $name ran clean for ${seconds}s"
  else
    { echo "fuzz: $name failed"; tail -n 40 "$scratch/$name.log"; } >&2
    return 1
  fi
}
export -f run_target
export scratch seconds

# xargs exits nonzero when any target failed; the others still finish.
# shellcheck disable=SC2016 # $1 belongs to the inner shell
printf '%s\0' "${targets[@]}" |
  xargs -0 -n 1 -P "${JW_FUZZ_JOBS:-$(nproc)}" bash -c 'run_target "$1"' _ ||
  { echo "fuzz: a target failed" >&2; exit 1; }
echo "fuzz: ${#targets[@]} targets ran clean"
