#!/usr/bin/env bash
# Installs everything the build, the tests and the benchmarks need on Debian 12.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi

packages=(
    # toolchain
    build-essential cmake ninja-build pkg-config ccache git python3 clang-format
    # the framework and the system libraries Debian builds it against
    juce-modules-source
    libasound2-dev libfreetype-dev libfontconfig1-dev libcurl4-openssl-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
    libpng-dev libjpeg-dev zlib1g-dev libflac-dev libvorbis-dev libogg-dev
    fonts-dejavu-core
    # checks a saved state's XML before the framework's parser sees it
    libexpat1-dev
    # command line, tests and benchmarks
    libcli11-dev libcpp-httplib-dev libssl-dev libbrotli-dev libgtest-dev libgmock-dev libbenchmark-dev
    lilv-utils xvfb xauth
    # the LV2 wrapper's headers, and the hosts and checkers the plug-ins' tests run (ardour
    # brings ardour7-lua, Ardour without its window)
    lv2-dev liblilv-dev sordi jalv jackd2 ardour
    # the Debian package (dpkg-shlibdeps comes with build-essential): manual pages, checks,
    # installing into a scratch root without root
    help2man lintian fakeroot
)

# Other compressors, only for bench/compare-lv2.sh to measure against; nothing builds or
# runs with them.
if [ "${ZUVO_COMPARISON_PLUGINS:-0}" = "1" ]; then
    packages+=(x42-plugins zam-plugins calf-plugins lsp-plugins-lv2)
fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${packages[@]}"
