#!/usr/bin/env bash
# Sets up the machine, builds from scratch and runs every test in the release build.
# ZUVO_SANITIZERS=1 runs them again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-debian.sh

run_suite() {
    local preset="$1"
    rm -rf "build/$preset"
    scripts/build.sh "$preset"
    # The Standalone and host-opened editors need a display; everything else runs headless.
    xvfb-run -a -s "-screen 0 1280x800x24" ctest --preset "$preset" --parallel "$(nproc)"
}

run_suite release
if [ "${ZUVO_SANITIZERS:-0}" = "1" ]; then
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 run_suite asan
fi
