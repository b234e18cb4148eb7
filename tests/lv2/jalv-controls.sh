#!/usr/bin/env bash
# jalv, a JACK host, on a dummy JACK server of its own: loads the plug-in, lists its controls
# (all eight at their defaults, nothing else), takes a new value and lists it. Given a preset,
# it then lists the plug-in's presets, applies that one and lists the controls again, which must
# show the values given.
# Usage: jalv-controls.sh <folder holding the bundle> <plug-in URI> [<preset URI> "<symbol> = <value>"...]
# Exit 77: jackd cannot run here.
set -euo pipefail
lv2_dir="$1"
uri="$2"
preset="${3:-}"
preset_values=("${@:4}")

export JACK_DEFAULT_SERVER="zuvo-test-$$"
export JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime --name "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 1024 >/dev/null 2>&1 &
jack_pid=$!
trap 'kill "$jack_pid" 2>/dev/null; wait "$jack_pid" 2>/dev/null || true' EXIT

if ! jack_wait --wait --timeout 10 >/dev/null 2>&1; then
    echo "jackd -d dummy did not start"
    exit 77
fi

# The commands, with pauses so that jalv answers each before the next, and before stdin closes.
output=$({
    sleep 1
    echo controls
    sleep 1
    echo "ratio = 4"
    sleep 1
    echo controls
    sleep 1
    if [ -n "$preset" ]; then
        echo presets
        sleep 1
        echo "preset $preset"
        sleep 1
        echo controls
        sleep 1
    fi
} | LV2_PATH="$lv2_dir:/usr/lib/lv2" timeout 60 jalv -n zuvo-test "$uri" 2>&1)
echo "$output"

# A listing is a run of "symbol = value" lines starting with input: the first one is jalv's own
# at start-up, the last one answers the last "controls".
listing='/^(> )*[a-z_]+ = /'
first=$(echo "$output" | awk "/^(> )*input = /{n++} n > 1 || (n == 1 && !$listing) {exit} n == 1")
last=$(echo "$output" | awk "/^(> )*input = /{block=\"\"; on=1} on && $listing {block=block \$0 \"\\n\"; next} {on=0} END{printf \"%s\", block}")

status=0
expect() {
    if ! grep -Eq "^(> )*$2\$" <<<"$1"; then
        echo "FAILED: no \"$2\" in $3"
        status=1
    fi
}

for line in "input = 30.000000" "output = 0.000000" "attack = 200.000000" "release = 300.000000" \
            "ratio = 0.000000" "mix = 100.000000" "trim = 1.000000" "active = 1.000000"; do
    expect "$first" "$line" "the listing at the defaults"
done
if [ -z "$preset" ]; then
    expect "$last" "ratio = 4.000000" "the listing after setting ratio"
else
    expect "$output" "ratio = 4.000000" "the listings after setting ratio"
    expect "$output" "$preset \([^)]+\)" "the presets jalv lists"
    for line in "${preset_values[@]}"; do
        expect "$last" "$line" "the listing after applying $preset"
    done
fi

controls=$(grep -c . <<<"$first" || true)
if [ "$controls" -ne 8 ]; then
    echo "FAILED: $controls controls listed, expected 8"
    status=1
fi
exit $status
