#!/usr/bin/env bash
# Installs what is needed, builds the add-on and the headless host, and runs the example sessions
# (examples/*.tvs); their project files and floor plans are written to out/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
mkdir -p out
for example in examples/*.tvs; do
  "${BUILD_DIR:-build}/app/tervalon-host" --addon "${BUILD_DIR:-build}/addon/Tervalon.so" "$example"
done
