#!/usr/bin/env bash
# The Debian package made from a build folder, as a user gets it: packed by cpack, checked by
# lintian, installed with dpkg into an empty scratch root, its files held to the README's
# table, both LV2 plug-ins and their presets found by lv2info through LV2_PATH, the installed
# renderer run on the demo, and the package purged again with nothing left behind.
#
#   package_test.sh BUILD_DIR README LV2_URI LV2_MONO_URI VST3_PRESET_DIR
set -euo pipefail

build="$1"
readme="$2"
lv2_uris=("$3" "$4")
preset_dir="$5"
name=zuvo-comp-drav

work="$(mktemp -d "${TMPDIR:-/tmp}/zuvo-package-test.XXXXXX")"
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

step() {
    echo "== $*"
}

# dpkg must own the files it installs as root; fakeroot stands in when this is not root.
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    as_root=(fakeroot -s "$work/fakeroot.state" -i "$work/fakeroot.state")
    touch "$work/fakeroot.state"
fi

step "packing $build"
if ! cpack --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    fail "cpack failed"
fi
packages=("$work"/cpack/*.deb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || fail "expected one package, found: ${packages[*]}"
deb="${packages[0]}"

version="$(dpkg-deb --field "$deb" Version)"
arch="$(dpkg --print-architecture)"
[ "$(basename "$deb")" = "${name}_${version}_${arch}.deb" ] || fail "package file is called $(basename "$deb")"

# The dependencies are dpkg-shlibdeps' reading of the binaries: the C library at least, with
# a version, and the audio and font libraries the Standalone and the editor load.
depends="$(dpkg-deb --field "$deb" Depends)"
for library in libc6 libasound2 libfreetype6; do
    [[ "$depends" =~ (^|, )$library\ \(\>=\ [0-9] ]] || fail "Depends lacks a versioned $library: $depends"
done

step "lintian"
lintian --fail-on error "$deb" || fail "lintian reports errors"

step "installing into a scratch root"
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The scratch root holds no other package, so nothing can satisfy the dependencies there.
"${as_root[@]}" dpkg --root="$root" --force-depends --install "$deb" >"$work/dpkg.log" 2>&1 ||
    {
        cat "$work/dpkg.log"
        fail "dpkg --install failed"
    }

# Libraries the binaries open with dlopen: sonames in their text that they do not link.
# dpkg-shlibdeps cannot see those, so the control file must name their packages itself.
step "libraries opened at run time"
recommends="$(dpkg-deb --field "$deb" Recommends)"
opened=()
while IFS= read -r -d '' binary; do
    needed="$(objdump -p "$binary" | awk '$1 == "NEEDED" {print $2}')"
    while IFS= read -r soname; do
        grep -qxF "$soname" <<<"$needed" && continue
        package="$(dpkg -S "*/$soname" 2>/dev/null | head -n 1 | cut -d: -f1)"
        [ -n "$package" ] || fail "$(basename "$binary") opens $soname, which no package installed here holds"
        [[ "$depends, $recommends" =~ (^|, )$package(\ |,|$) ]] ||
            fail "$(basename "$binary") opens $soname at run time, but the control file names no $package:
Depends: $depends
Recommends: $recommends"
        opened+=("$soname")
    done < <(strings -a "$binary" | grep -E '^lib[A-Za-z0-9_+-]+\.so\.[0-9]+$' | sort -u)
done < <(find "$root/usr/bin" "$root/usr/lib" -type f \( -name '*.so' -o -perm -u+x \) -print0)
[[ " ${opened[*]} " == *" libX11.so.6 "* ]] || fail "no binary seems to open libX11.so.6; the scan is broken"

installed=()
while IFS= read -r -d '' file; do
    installed+=("/${file#"$root"/}")
done < <(find "$root" -path "$root/var" -prune -o \( -type f -o -type l \) -print0)

# The README's table of installed files: a path ending in / is a folder with files in it,
# one with * a pattern that must match, anything else one file.
mapfile -t entries < <(sed -n '/^### What the package installs/,/^#/p' "$readme" | grep -o '^| `[^`]*`' | sed 's/^| `//; s/`$//')
[ ${#entries[@]} -ge 8 ] || fail "no table of installed files found in $readme"

matches() {
    local file="$1" entry="$2"
    case "$entry" in
        */) [[ "$file" == "$entry"* ]] ;;
        *) [[ "$file" == $entry ]] ;;
    esac
}

step "checking ${#installed[@]} installed files against ${#entries[@]} table entries"
for entry in "${entries[@]}"; do
    found=0
    for file in "${installed[@]}"; do
        if matches "$file" "$entry"; then
            found=1
            break
        fi
    done
    [ $found -eq 1 ] || fail "the package installs nothing for $entry"
done
for file in "${installed[@]}"; do
    covered=0
    for entry in "${entries[@]}"; do
        if matches "$file" "$entry"; then
            covered=1
            break
        fi
    done
    [ $covered -eq 1 ] || fail "$file is installed but not in the README's table"
done

# Exactly the presets the build made, no stale ones.
expected_presets="$(cd "$preset_dir" && ls -1 -- *.vstpreset | sort)"
installed_presets="$(cd "$root/usr/share/vst3/presets/ZUVO/ZUVO COMP DRAV" && ls -1 -- *.vstpreset | sort)"
[ "$installed_presets" = "$expected_presets" ] || fail "installed presets differ from the build's:
$installed_presets"

# Each LV2 plug-in by its URI, with the same presets as the VST3 files: both come from one table.
for uri in "${lv2_uris[@]}"; do
    step "lv2info $uri"
    LV2_PATH="$root/usr/lib/lv2" lv2info "$uri" >"$work/lv2info.log" 2>&1 || true
    grep -Eq "^[[:space:]]*Name:[[:space:]]+ZUVO COMP DRAV" "$work/lv2info.log" || {
        cat "$work/lv2info.log"
        fail "lv2info does not find $uri in the installed bundle"
    }
    # lv2info lists the presets' labels under "Presets:", up to an empty line.
    lv2_presets="$(awk '/^[[:space:]]*Presets:/ {on = 1; next} on && /^[[:space:]]*$/ {exit} on {sub(/^[[:space:]]+/, ""); print}' \
        "$work/lv2info.log" | sort)"
    [ "$lv2_presets" = "$(sed 's/\.vstpreset$//' <<<"$installed_presets" | sort)" ] || fail "$uri lists other presets than the VST3 files:
$lv2_presets"
done

step "rendering the demo with the installed renderer"
renderer="$root/usr/bin/zuvo-render"
"$renderer" --version | grep -qx "zuvo-render $version" || fail "the renderer is not version $version"
"$renderer" --make-demo "$work/demo.wav" --seconds 2 --quiet
"$renderer" "$work/demo.wav" "$work/demo-out.wav" --preset "Drum Bus Smash" --no-progress >"$work/render.log" 2>&1 || {
    cat "$work/render.log"
    fail "the installed renderer failed"
}
grep -q "peak gain reduction" "$work/render.log" || fail "no summary from the renderer: $(cat "$work/render.log")"
[ "$(stat -c %s "$work/demo-out.wav")" -gt 100000 ] || fail "the rendered demo is too short"

step "purging"
"${as_root[@]}" dpkg --root="$root" --purge "$name" >"$work/dpkg.log" 2>&1 || {
    cat "$work/dpkg.log"
    fail "dpkg --purge failed"
}
left="$(find "$root" -mindepth 1 -path "$root/var" -prune -o -print)"
[ -z "$left" ] || fail "left behind after purging:
$left"

echo "package $(basename "$deb"): installs, runs and purges cleanly"
