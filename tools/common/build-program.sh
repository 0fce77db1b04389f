# Sourced by the measuring scripts: builds the real program (RelWithDebInfo,
# as tools/run.sh does) unless THORNVALE_NO_BUILD is set, and sets BUILD to
# its build folder. Needs ROOT.
BUILD="${THORNVALE_BUILD:-$ROOT/build/release}"
export CCACHE_BASEDIR="$ROOT"
if [ -z "${THORNVALE_NO_BUILD:-}" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHORNVALE_TESTS=OFF >/dev/null
  cmake --build "$BUILD" -j "${THORNVALE_JOBS:-$(nproc)}" --target thornvale >/dev/null
fi
BUILD="$(cd "$BUILD" && pwd)"
