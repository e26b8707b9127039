#!/usr/bin/env bash
# The example script builds what the examples run and nothing else: the targets it hands to
# scripts/build.sh produce the headless host, the add-on and the GDL extension stand-in beside it, and
# not one object of the tests, fuzz replay programs or benchmarks (those are the test command's).
# Usage: example_build.sh SOURCE_DIR BUILD_DIR NINJA
set -euo pipefail
source_dir=$1 build_dir=$2 ninja=$3
line=$(grep -E '^[[:space:]]*scripts/build\.sh' "$source_dir/scripts/run-example.sh" || true)
read -r -a targets <<<"${line#*scripts/build.sh}"
if [ "${#targets[@]}" -eq 0 ]; then
  echo "scripts/run-example.sh builds every target: it names none"
  exit 1
fi
commands=$("$ninja" -C "$build_dir" -t commands "${targets[@]}")
outputs=$(grep -o -- ' -o [^ ]*' <<<"$commands" | sed 's/^ -o //')
status=0
if extra=$(grep -E '^(tests|bench)/' <<<"$outputs"); then
  echo "the example build makes test, fuzz or benchmark files:"
  head -5 <<<"$extra"
  status=1
fi
for needed in app/tervalon-host addon/Tervalon.so addon/Tervalon.gdx/Contents/MacOS/Tervalon; do
  if ! grep -qx -- "$needed" <<<"$outputs"; then
    echo "the example build does not make $needed"
    status=1
  fi
done
exit $status
