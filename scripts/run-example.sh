#!/usr/bin/env bash
# Installs what is needed, builds the add-on and the headless host, and runs the example session.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
mkdir -p out
"${BUILD_DIR:-build}/app/tervalon-host" --addon "${BUILD_DIR:-build}/addon/Tervalon.so" examples/site.tvs
