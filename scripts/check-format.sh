#!/usr/bin/env bash
# Fails when a C++ file of the project is not formatted by .clang-format.
# scripts/check-format.sh --fix formats them instead.
# Another major version of clang-format formats some constructs differently, so the check
# runs only with the one the code is formatted with. The tool is $CLANG_FORMAT when set,
# else clang-format-14 when installed, else clang-format; it must be that version.
set -euo pipefail
cd "$(dirname "$0")/.."

expected_major=14

tool="${CLANG_FORMAT:-}"
if [ -z "$tool" ]; then
    for candidate in "clang-format-$expected_major" clang-format; do
        if command -v "$candidate" >/dev/null; then
            tool="$candidate"
            break
        fi
    done
fi
if [ -z "$tool" ] || ! command -v "$tool" >/dev/null; then
    echo "check-format: no clang-format found${tool:+ at \"$tool\"}; install clang-format $expected_major" >&2
    exit 2
fi

version=$("$tool" --version 2>&1 | head -n 1)
major=$(sed -nE 's/.*clang-format version ([0-9]+)\..*/\1/p' <<<"$version")
if [ "$major" != "$expected_major" ]; then
    echo "check-format: $tool is \"$version\"; the code is formatted with clang-format $expected_major," \
         "whose output others differ from. Install clang-format-$expected_major or point CLANG_FORMAT at it." >&2
    exit 2
fi

mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -E '^(src|tools|tests|bench|packaging)/')

if [ "${1:-}" = "--fix" ]; then
    "$tool" -i "${files[@]}"
    echo "== format: ${#files[@]} files formatted by $tool ($major)"
else
    "$tool" --dry-run --Werror "${files[@]}"
    echo "== format: ${#files[@]} files as .clang-format has them, checked by $tool ($major)"
fi
