#!/usr/bin/env bash
# Ardour (ardour7-lua, headless, dummy backend) loads a VST3 factory preset from the per-user
# preset folder, under a timeout that turns a hang into an answer.
#
# Ardour 7.3 (Debian 12) hangs there: its preset load holds a lock that its restartComponent
# takes again, and the framework's VST3 controller calls restartComponent from every
# setComponentState, whatever the preset holds (a preset Ardour saved itself hangs as well).
# Nothing in the plug-in or its preset files avoids that call, so on 7.3 the hang is reported
# as a skip with that reason; on any other version a hang fails.
#
# Usage: ardour-vst3-preset.sh <VST3 bundle> <folder of .vstpreset files>
# Exit 77: skipped (no ardour7-lua, or the known hang of Ardour 7.3).
set -euo pipefail
bundle="$1"
presets="$2"
scanner=/usr/lib/ardour7/ardour-vst3-scanner

if ! command -v ardour7-lua >/dev/null || [ ! -x "$scanner" ]; then
    echo "ardour7-lua is not installed (Debian's ardour package)"
    exit 77
fi
version="$(ardour7-lua --version 2>&1 | sed -n 's/^ardour-lua version \([0-9.]*\).*/\1/p')"

work="$(mktemp -d "${TMPDIR:-/tmp}/zuvo-ardour-vst3.XXXXXX")"
trap 'rm -rf "$work"' EXIT
home="$work/home"
mkdir -p "$home/.vst3/presets/ZUVO"
cp -r "$bundle" "$home/.vst3/"
cp -r "$presets" "$home/.vst3/presets/ZUVO/ZUVO COMP DRAV"

# Ardour lists a VST3 plug-in once its scanner has indexed it, and takes the index only if it
# is newer than the bundle: a bundle copied in the same second would count as changed since.
find "$home/.vst3/$(basename "$bundle")" -exec touch -d "1 minute ago" {} +
HOME="$home" LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -q "$home/.vst3/$(basename "$bundle")"
uid="$(grep -ho 'uid="[0-9A-F]*"' "$home"/.cache/ardour7/vst/*.v3i | head -n 1 | cut -d'"' -f2)"
[ -n "$uid" ] || {
    echo "FAILED: Ardour's scanner did not index $bundle"
    exit 1
}

# Up to a minute to start and reach the load, then 20 s for the load itself.
log="$work/ardour.log"
: >"$log"
HOME="$home" XDG_CONFIG_HOME="$home/.config" LV2_PATH="$work/no-lv2" ZUVO_SESSION_DIR="$work/session" \
    ZUVO_VST3_UID="$uid" ardour7-lua "$(dirname "$0")/ardour-vst3-preset.lua" >"$log" 2>&1 &
ardour=$!
for _ in $(seq 1 60); do
    grep -q '^loading ' "$log" || ! kill -0 $ardour 2>/dev/null && break
    sleep 1
done
for _ in $(seq 1 20); do
    kill -0 $ardour 2>/dev/null || break
    sleep 1
done
status=0
if kill -0 $ardour 2>/dev/null; then
    kill -9 $ardour
    wait $ardour 2>/dev/null || true
    status=124 # as timeout(1) reports it
else
    wait $ardour || status=$?
fi
output="$(cat "$log")"
grep -v '^MIDI\|^MTC\|WARNING\|Butler' <<<"$output" || true

if [ $status -eq 124 ] && grep -q '^loading ' <<<"$output"; then
    if [[ "$version" == 7.3* ]]; then
        echo "SKIPPED: Ardour $version hangs loading any VST3 preset of this plug-in (its own lock, taken again"
        echo "in restartComponent, which the framework's VST3 controller calls from setComponentState); in"
        echo "Ardour 7.3 use the LV2 plug-in's presets"
        exit 77
    fi
    echo "FAILED: Ardour $version hangs loading a VST3 preset"
    exit 1
fi
if [ $status -ne 0 ] || ! grep -q '^loaded: input 13.000' <<<"$output"; then
    echo "FAILED: ardour7-lua ended with $status without loading the preset (Snare Crack: input 13)"
    exit 1
fi
echo "Ardour $version loads the VST3 preset"
