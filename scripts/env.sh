# Sourced by the build scripts: dependency cache, compiler cache and build folders.
ORV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export ORVELAN_DEPS="${ORVELAN_DEPS:-/var/cache/orvelan-deps}"
export CCACHE_DIR="${CCACHE_DIR:-$ORVELAN_DEPS/ccache}"
# ccache fails a compile it cannot store: a user who may not write the cache (another user's, on a
# shared machine) reads it only, with ccache's temporary files in a folder of their own, and one who
# can neither find nor make it keeps a cache of their own.
if [ -d "$CCACHE_DIR" ] && [ ! -w "$CCACHE_DIR" ]; then
  export CCACHE_READONLY=1 CCACHE_TEMPDIR="${CCACHE_TEMPDIR:-${TMPDIR:-/tmp}/orvelan-ccache-$(id -u)}"
elif [ ! -d "$CCACHE_DIR" ] && [ ! -w "$(dirname "$CCACHE_DIR")" ]; then
  export CCACHE_DIR="${XDG_CACHE_HOME:-$HOME/.cache}/orvelan-ccache"
fi
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"
# Sources differ only by checkout folder between CI clones: let ccache share across them.
export CCACHE_BASEDIR="$ORV_ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-time_macros,include_file_mtime,include_file_ctime}"
ORV_BUILD="${ORV_BUILD_DIR:-$ORV_ROOT/build}"
ORV_JOBS="${ORV_JOBS:-$(nproc)}"

orv_configure() {  # orv_configure DIR [cmake args...]
  local dir=$1; shift
  cmake -S "$ORV_ROOT" -B "$dir" -G Ninja -DORV_DEPS_DIR="$ORVELAN_DEPS" "$@" >/dev/null
}
