#!/usr/bin/env bash
# Times LV2 plug-ins in one harness (bench/Lv2Compare.cpp, through lilv): the same programme
# material, the same rates and block sizes, each plug-in at its default settings, all of them
# taking turns of a few blocks, and prints a table of nanoseconds per sample per channel
# (median block) with the real-time factor.
#
#   bench/compare-lv2.sh [URI ...]
#
# With no URIs it measures this build's own plug-in and the compressors of Debian's
# x42-plugins, zam-plugins, calf-plugins and lsp-plugins-lv2, where installed (install them
# with ZUVO_COMPARISON_PLUGINS=1 scripts/setup-debian.sh). Settings, from the environment:
#   BUILD_DIR  the build whose harness and LV2 bundle are used (default build/release)
#   RATES      sample rates (default "44100 48000 96000")
#   BLOCKS     block sizes (default "64 512 2048")
#   AUDIO_SECONDS  audio per measurement (default 3)
set -euo pipefail
cd "$(dirname "$0")/.."

build="${BUILD_DIR:-build/release}"
harness="$build/bench/zuvo_lv2_compare"
rates="${RATES:-44100 48000 96000}"
blocks="${BLOCKS:-64 512 2048}"
seconds="${AUDIO_SECONDS:-3}"

if [ ! -x "$harness" ]; then
    echo "no harness at $harness: build the target zuvo_lv2_compare first" >&2
    exit 1
fi

# Our bundle from the build, ahead of anything installed.
ours_dir=$(find "$(realpath "$build")/src/plugin" -type d -name LV2 -path '*artefacts*' 2>/dev/null | head -n 1 || true)
export LV2_PATH="${ours_dir:+$ours_dir:}${LV2_PATH:-$HOME/.lv2:/usr/local/lib/lv2:/usr/lib/lv2}"

if [ "$#" -gt 0 ]; then
    uris=("$@")
else
    ours=$(sed -n 's/^ZUVO_LV2_URI:STRING=//p' "$build/CMakeCache.txt")
    uris=(
        "${ours:-urn:zuvo:comp-drav}"
        "http://gareus.org/oss/lv2/darc#stereo"
        "urn:zamaudio:ZamCompX2"
        "http://calf.sourceforge.net/plugins/Compressor"
        "http://lsp-plug.in/plugins/lv2/compressor_stereo"
    )
fi

load=$(cut -d ' ' -f 1-3 /proc/loadavg)
echo "LV2 plug-ins at their defaults, programme material; ns per sample per channel (median block), real-time factor in brackets."
echo "Machine: $(nproc) cores, load $load at the start."
echo

header="| plug-in | ch |"
rule="|---|---|"
for rate in $rates; do
    for block in $blocks; do
        header="$header $((rate / 1000)) kHz / $block |"
        rule="$rule---|"
    done
done
echo "$header"
echo "$rule"

# One harness run per rate and block size, all plug-ins in it taking turns.
declare -A cell channels
for rate in $rates; do
    for block in $blocks; do
        lines=$("$harness" --rate "$rate" --block "$block" --seconds "$seconds" "${uris[@]}" || true)
        while IFS=$'\t' read -r uri ch ns rt note; do
            [ -n "$uri" ] || continue
            if [ "$ns" = "-" ] || [ -z "$ns" ]; then
                cell["$uri $rate $block"]="${note:-failed}"
            else
                channels["$uri"]="$ch"
                cell["$uri $rate $block"]="$ns ($rt)"
            fi
        done <<<"$lines"
    done
done

for uri in "${uris[@]}"; do
    row="| $uri | ${channels[$uri]:--} |"
    for rate in $rates; do
        for block in $blocks; do
            row="$row ${cell["$uri $rate $block"]:-failed} |"
        done
    done
    echo "$row"
done
