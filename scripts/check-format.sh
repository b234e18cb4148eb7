#!/usr/bin/env bash
# Fails when a C++ file of the project is not formatted by .clang-format.
# scripts/check-format.sh --fix formats them instead.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -E '^(src|tools|tests|bench|packaging)/')

if [ "${1:-}" = "--fix" ]; then
    clang-format -i "${files[@]}"
else
    clang-format --dry-run --Werror "${files[@]}"
    echo "== format: ${#files[@]} files as .clang-format has them"
fi
