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

# Our bundles first, then wherever this system keeps its own: $LV2_PATH when it is set, else
# lilv's built-in search path, which begins with ~/.lv2, so Ardour runs with a home whose .lv2 is
# our folder.
mkdir "$work/home"
ln -s "$(cd "$lv2_dir" && pwd)" "$work/home/.lv2"
if [ -n "${LV2_PATH:-}" ]; then
    export LV2_PATH="$lv2_dir:$LV2_PATH"
fi

output=$(HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" ZUVO_SESSION_DIR="$work/session" ZUVO_LV2_URI="$uri" \
    timeout 120 ardour7-lua "$(dirname "$0")/ardour-controls.lua" 2>&1)
echo "$output"

status=0
for line in "Input = 36.0 dB" "Output = 8.0 dB" "Attack = 80 µs" "Release = 90 ms" "Mix = 50 %"; do
    if ! grep -qxF "control $line" <<<"$output"; then
        echo "FAILED: Ardour does not show \"$line\""
        status=1
    fi
done
exit $status
