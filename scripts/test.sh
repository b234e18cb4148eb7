#!/usr/bin/env bash
# Sets up the machine, checks the formatting, builds from scratch and runs every test: first
# the release build (plug-ins, renderer, the built VST3 and LV2 hosted, the package, the
# compatibility fixtures), on both builds of the compressor's kernels, then the processor,
# stress, editor, update and LV2 suites again under AddressSanitizer + UBSan (with the
# compatibility suite) and under ThreadSanitizer. ZUVO_SANITIZERS=0 stops after the release suite.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-debian.sh
scripts/check-format.sh

# The Standalone and host-opened editors need a display; everything else runs headless.
# Without -noreset the server resets whenever its last client leaves, and a test that
# connects at that moment dies of SIGPIPE.
run_tests() {
    xvfb-run -a -s "-screen 0 1280x800x24 -noreset" ctest --preset "$1" --parallel "$(nproc)"
}

run_suite() {
    local preset="$1"
    local started=$SECONDS
    rm -rf "build/$preset"
    scripts/build.sh "$preset"
    run_tests "$preset"
    echo "== $preset suite: built and passed in $((SECONDS - started)) s"
}

# The ci-* presets and the sanitizer presets turn warnings into errors; the release preset that
# users and the package build does not, so a newer compiler's new warning cannot break theirs.
run_suite ci-release
# The release suite once more on the compressor kernels built for the default x86-64
# target, which it would otherwise only reach on processors without AVX2.
started=$SECONDS
ZUVO_DSP_KERNEL=baseline run_tests ci-release
echo "== release suite on the baseline kernels: passed in $((SECONDS - started)) s"
if [ "${ZUVO_SANITIZERS:-1}" != "0" ]; then
    run_suite asan
    run_suite tsan
fi
