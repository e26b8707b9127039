#!/usr/bin/env bash
# Installs what is needed, builds the headless host and the add-on (with the GDL extension stand-in they
# load; the built-in library parts are read from resources/ as they stand), and runs the example sessions
# (examples/*.tvs). The tests, fuzz replay programs and benchmarks are left to scripts/run-tests.sh.
# Everything a run writes stays in out/: each example's work folder is out/<example>-work, and its project
# file and floor plan are saved beside it, into out/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh tervalon-host Tervalon tervalon_gdx_standin
mkdir -p out
for example in examples/*.tvs; do
  name="$(basename "$example" .tvs)"
  "${BUILD_DIR:-build}/app/tervalon-host" --addon "${BUILD_DIR:-build}/addon/Tervalon.so" \
    --workdir "out/$name-work" "$example"
done
