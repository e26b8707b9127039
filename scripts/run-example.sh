#!/usr/bin/env bash
# Installs what is needed, builds the add-on and the headless host, and runs the example sessions
# (examples/*.tvs). Everything a run writes stays in out/: each example's work folder is
# out/<example>-work, and its project file and floor plan are saved beside it, into out/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
mkdir -p out
for example in examples/*.tvs; do
  name="$(basename "$example" .tvs)"
  "${BUILD_DIR:-build}/app/tervalon-host" --addon "${BUILD_DIR:-build}/addon/Tervalon.so" \
    --workdir "out/$name-work" "$example"
done
