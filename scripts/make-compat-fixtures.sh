#!/usr/bin/env bash
# Writes this version's compatibility fixtures into tests/fixtures/<version>, once, from a release
# build of the checked-out commit: state blocks, a renderer state, a shipped preset, LV2 state
# folders, a VST3 host session, the golden renders and the recorded identities. Run it on the
# commit that is released as that version, then commit the folder. It refuses to write into a
# version folder that exists: fixtures are never regenerated.
set -euo pipefail
cd "$(dirname "$0")/.."

version="$(sed -n 's/^project(ZuvoCompDrav VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
out="tests/fixtures/$version"
if [ -e "$out" ]; then
    echo "$out exists: a version's fixtures are written once" >&2
    exit 1
fi

cmake --preset release
cmake --build --preset release --parallel "${ZUVO_BUILD_JOBS:-2}" \
    --target zuvo-compat-fixtures zuvo-compat-vst3-fixtures zuvo-render zuvo_vst3_presets ZuvoCompDrav_LV2

build=build/release
"$build/tests/compat/zuvo-compat-fixtures" --out "$out" \
    --renderer "$build/tools/render/zuvo-render" --vst3-presets "$build/presets/vst3"
"$build/tests/compat/zuvo-compat-vst3-fixtures" "$out"

echo "== wrote $out:"
find "$out" -type f | sort
