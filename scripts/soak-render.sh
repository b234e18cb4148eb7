#!/usr/bin/env bash
# Soak run for the renderer: makes a short and a long 96 kHz stereo demo file, renders both,
# and prints each step's peak memory and wall time. Memory must not depend on the length;
# the script fails when the long run needs more than a couple of MB beyond the short one.
#
#   scripts/soak-render.sh [LONG_SECONDS]     default 3600 (one hour, about 4.2 GB of scratch space)
#   ZUVO_RENDER=path/to/zuvo-render           default build/release/tools/render/zuvo-render
#   TMPDIR=/somewhere/roomy                   where the scratch files go
set -euo pipefail
cd "$(dirname "$0")/.."

long_seconds="${1:-3600}"
short_seconds=10
rate=96000
margin_kb=2048
render="${ZUVO_RENDER:-build/release/tools/render/zuvo-render}"

if [ ! -x "$render" ]; then
    echo "no renderer at $render: build it (scripts/build.sh release) or set ZUVO_RENDER" >&2
    exit 1
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/zuvo-soak.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Runs a command and prints "<peak RSS in KB> <wall seconds>". wait4 gives this child's own
# peak, where RUSAGE_CHILDREN would give the largest of every child so far.
measure() {
    python3 - "$@" <<'EOF'
import os, subprocess, sys, time
start = time.monotonic()
child = subprocess.Popen(sys.argv[1:], stdout=sys.stderr)
_, status, usage = os.wait4(child.pid, 0)
child.returncode = os.waitstatus_to_exitcode(status)
if child.returncode != 0:
    sys.exit("%s failed with exit code %d" % (" ".join(sys.argv[1:]), child.returncode))
print(usage.ru_maxrss, "%.1f" % (time.monotonic() - start))
EOF
}

declare -A peak wall
printf '%-10s %8s %12s %10s\n' step length "peak RSS" "wall time"
for seconds in "$short_seconds" "$long_seconds"; do
    demo="$work/demo-$seconds.wav"
    out="$work/out-$seconds.wav"
    result="$(measure "$render" --make-demo "$demo" --seconds "$seconds" --rate "$rate" -q)"
    peak[generate-$seconds]="${result% *}"
    wall[generate-$seconds]="${result#* }"
    printf '%-10s %6s s %9s KB %8s s\n' generate "$seconds" "${peak[generate-$seconds]}" "${wall[generate-$seconds]}"
    result="$(measure "$render" "$demo" "$out" -q)"
    peak[render-$seconds]="${result% *}"
    wall[render-$seconds]="${result#* }"
    printf '%-10s %6s s %9s KB %8s s   (%s bytes written)\n' render "$seconds" "${peak[render-$seconds]}" "${wall[render-$seconds]}" "$(stat -c %s "$out")"
    rm -f "$demo" "$out"
done

status=0
for step in generate render; do
    difference=$((peak[$step-$long_seconds] - peak[$step-$short_seconds]))
    verdict="flat"
    if [ "${difference#-}" -gt "$margin_kb" ]; then
        verdict="GROWS with length"
        status=1
    fi
    echo "$step: peak RSS ${long_seconds} s minus ${short_seconds} s = ${difference} KB (margin ${margin_kb} KB): $verdict"
done
exit "$status"
