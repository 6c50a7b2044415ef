#!/usr/bin/env bash
# Installs what is missing, builds, and runs Jotwell's main job: rendering a
# note (the shipped sample, or the file given) to HTML on standard output.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh >&2
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target jotwell-render >&2
exec build/release/tools/jotwell-render "${@:-resources/samples/welcome.md}"
