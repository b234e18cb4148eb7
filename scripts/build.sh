#!/usr/bin/env bash
# Configures and builds one preset (default: release): plug-ins, renderer, tests, benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"
cmake --preset "$preset"
cmake --build --preset "$preset" --parallel "$(nproc)"
