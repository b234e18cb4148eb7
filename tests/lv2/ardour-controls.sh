#!/usr/bin/env bash
# Ardour (ardour7-lua, headless, on its dummy backend) loads the LV2 plug-in and a factory
# preset; each control must read as the plug-in's own text: "36.0 dB", "90 ms".
# Usage: ardour-controls.sh <folder holding the bundle> <plug-in URI>
# Exit 77: ardour7-lua is not installed.
set -euo pipefail
lv2_dir="$1"
uri="$2"

command -v ardour7-lua >/dev/null || {
    echo "ardour7-lua is not installed (Debian's ardour package)"
    exit 77
}

work="$(mktemp -d "${TMPDIR:-/tmp}/zuvo-ardour.XXXXXX")"
trap 'rm -rf "$work"' EXIT

output=$(HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" ZUVO_SESSION_DIR="$work/session" ZUVO_LV2_URI="$uri" \
    LV2_PATH="$lv2_dir:/usr/lib/lv2" timeout 120 ardour7-lua "$(dirname "$0")/ardour-controls.lua" 2>&1)
echo "$output"

status=0
for line in "Input = 36.0 dB" "Output = 8.0 dB" "Attack = 80 µs" "Release = 90 ms" "Mix = 50 %"; do
    if ! grep -qxF "control $line" <<<"$output"; then
        echo "FAILED: Ardour does not show \"$line\""
        status=1
    fi
done
exit $status
