#!/usr/bin/env bash
# Builds the game and starts it on the sample content in content/.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$ROOT/tools/install-deps.sh"

BUILD="${THORNVALE_BUILD:-$ROOT/build/release}"
export CCACHE_BASEDIR="$ROOT"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHORNVALE_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target thornvale

cd "$ROOT/content"
exec "$BUILD/thornvale" "$@"
