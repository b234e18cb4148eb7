#!/usr/bin/env bash
# Sets up the machine, builds everything and renders a demo signal through the plug-in.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-debian.sh
scripts/build.sh release

bin=build/release/tools/render
mkdir -p out
"$bin/zuvo-render" --make-demo out/demo-in.wav
"$bin/zuvo-render" out/demo-in.wav out/demo-out.wav --input 36 --output 12 --ratio 8 --attack "120 µs" --release 300 --mix 100

echo
echo "Plug-ins:  build/release/src/plugin/ZuvoCompDrav_artefacts/Release/{VST3,LV2,Standalone}"
echo "Rendered:  out/demo-in.wav -> out/demo-out.wav"
