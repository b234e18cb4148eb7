#!/usr/bin/env bash
# jalv, a JACK host, on a dummy JACK server of its own: loads the plug-in, lists its controls
# (all eight at their defaults, nothing else), takes a new value and lists it. Given a preset,
# it then lists the plug-in's presets, applies that one and lists the controls again, which must
# show the values given.
# Usage: jalv-controls.sh <folder holding the bundle> <plug-in URI> [<preset URI> "<symbol> = <value>"...]
# Exit 77: jackd cannot run here.
set -euo pipefail
lv2_dir=$(cd "$1" && pwd)
uri="$2"
preset="${3:-}"
preset_values=("${@:4}")

work=$(mktemp -d)
jack_pid=
jalv_pid=
cleanup() {
    for pid in $jalv_pid $jack_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

export JACK_DEFAULT_SERVER="zuvo-test-$$"
export JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime --name "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 1024 >/dev/null 2>&1 &
jack_pid=$!

if ! jack_wait --wait --timeout 10 >/dev/null 2>&1; then
    echo "jackd -d dummy did not start"
    exit 77
fi

# Our bundles come first, then wherever this system keeps its own (the LV2 core bundles jalv
# reads among them): $LV2_PATH when it is set, else lilv's built-in search path, which begins
# with ~/.lv2, so jalv runs with a home whose .lv2 is our folder.
mkdir "$work/home"
ln -s "$lv2_dir" "$work/home/.lv2"
if [ -n "${LV2_PATH:-}" ]; then
    export LV2_PATH="$lv2_dir:$LV2_PATH"
fi

# jalv prompts with "> " once it has answered a command, so each command waits for that prompt.
# Its output goes to a file without stdio's buffering, or the prompts would arrive only at exit.
mkfifo "$work/commands"
HOME="$work/home" stdbuf -o0 -e0 jalv -n zuvo-test "$uri" <"$work/commands" >"$work/output" 2>&1 &
jalv_pid=$!
exec 3>"$work/commands"

# A jalv that quits early makes the next command fail to write rather than end this script.
trap '' PIPE

prompts_seen() {
    grep -oE '^(> )+' "$work/output" | tr -d ' \n' | wc -c
}

prompts_expected=0
await_prompt() {
    prompts_expected=$((prompts_expected + 1))
    local deadline=$((SECONDS + 30))
    while [ "$(prompts_seen)" -lt "$prompts_expected" ]; do
        if ! kill -0 "$jalv_pid" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
            fail "gave no prompt after ${1:-starting}"
        fi
        sleep 0.05
    done
}

fail() {
    cat "$work/output"
    echo "FAILED: jalv $1"
    exit 1
}

send() {
    echo "$1" >&3 2>/dev/null || fail "quit before \"$1\""
    await_prompt "\"$1\""
}

await_prompt
send controls
send "ratio = 4"
send controls
if [ -n "$preset" ]; then
    send presets
    send "preset $preset"
    send controls
fi

# The end of its input makes jalv quit.
exec 3>&-
deadline=$((SECONDS + 30))
while kill -0 "$jalv_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.05
done
jalv_status=0
if kill -0 "$jalv_pid" 2>/dev/null; then
    jalv_status="still running 30 s after its input ended"
else
    wait "$jalv_pid" || jalv_status=$?
fi
jalv_pid=
output=$(cat "$work/output")
echo "$output"
if [ "$jalv_status" != 0 ]; then
    echo "FAILED: jalv exited with $jalv_status"
    exit 1
fi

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
