#!/usr/bin/env bash
# Configures and builds the project into ./build (or $BUILD_DIR): everything, or only the targets named
# as arguments (with what they depend on).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"
LAUNCHER=()
if command -v ccache >/dev/null 2>&1; then LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" "${LAUNCHER[@]}" >/dev/null
TARGETS=()
if [ "$#" -gt 0 ]; then TARGETS=(--target "$@"); fi
cmake --build "$BUILD_DIR" -j "$(nproc)" "${TARGETS[@]}"
