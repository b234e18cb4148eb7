#!/usr/bin/env bash
# Builds the Debian package out/zuvo-comp-drav_<version>_<arch>.deb from a release build and
# checks it with lintian.
#
#   scripts/package.sh
#   ZUVO_UPDATE_ORIGIN=https://updates.example.com scripts/package.sh
#
# ZUVO_UPDATE_ORIGIN is the update server the packaged plug-in asks for newer versions. It is
# empty by default: a packaged copy is updated by apt, so it makes no request of its own.
# The release build for the package lives in build/package (the release preset without tests
# and benchmarks), so the update setting never leaks into the development build.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-debian.sh

# Debian's hardening flags, as a Debian build would set them; the release preset's -O3 stays,
# and no debug information is made for binaries that the package strips.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export DEB_CFLAGS_MAINT_STRIP="-g -O2" DEB_CXXFLAGS_MAINT_STRIP="-g -O2"
cppflags="$(dpkg-buildflags --get CPPFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"

build=build/package
cmake --preset release -B "$build" \
    -DZUVO_BUILD_TESTS=OFF -DZUVO_BUILD_BENCHMARKS=OFF \
    -DZUVO_UPDATE_ORIGIN="${ZUVO_UPDATE_ORIGIN-}" \
    -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags" \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
    -DCMAKE_MODULE_LINKER_FLAGS="$ldflags"
cmake --build "$build" --parallel "$(nproc)"

rm -rf "$build/package"
(cd "$build" && cpack -G DEB)

mkdir -p out
packages=("$build"/package/zuvo-comp-drav_*.deb)
cp "${packages[@]}" out/
deb="out/$(basename "${packages[0]}")"

echo "== lintian $deb"
lintian --fail-on error "$deb"
echo "== built $deb"
dpkg-deb --field "$deb" Package Version Architecture Depends
