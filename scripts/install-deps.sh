#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need, and rsvg-convert to look at
# the floor plans (SVG to PNG).
# Safe to run any number of times.
set -euo pipefail
SUDO=""
if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
    cmake ninja-build g++ make pkg-config \
    libgtest-dev libgmock-dev libbenchmark-dev \
    libxerces-c-dev libcgal-dev libgmp-dev libmpfr-dev libboost-dev \
    libgeos-dev libpng-dev libjpeg-dev libstb-dev zlib1g-dev \
    nlohmann-json3-dev locales librsvg2-bin >/dev/null
# A locale with a decimal comma, so the tests can show that number parsing ignores the process locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
