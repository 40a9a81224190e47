# Sourced by the tests of the real program without a display: a scratch folder `work` holding the
# user's folders, the program's resources beside it, no display, and `fail` counting failures.
# Expects `program`; the caller removes `work` in its own EXIT trap.
build=$(cd "$(dirname "$program")/.." && pwd)
work=$(mktemp -d)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export TESSARY_RESOURCE_DIR="$build/resources"
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/runtime" TESSARY_QUORVEL_LOG="$work/log"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
# Debian's own Python, where Pillow and psd-tools are installed, before any other on the path.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
# Points the program at a copy of its resources whose starting brush paints with the given method,
# e.g. "FlatOverwrite": the default brush's soft strokes carry a random dither seeded by the clock,
# so a test that asks two runs for the same bytes paints with a hard brush.
use_starting_method() {
  local resources="$work/resources-$1" entry
  mkdir -p "$resources"
  for entry in "$build/resources/"*; do ln -sf "$(readlink -f "$entry")" "$resources/"; done
  rm -f "$resources/StartingVariant.xml"
  sed "s/pen-type=\"[A-Za-z]*\"/pen-type=\"$1\"/" "$build/resources/StartingVariant.xml" >"$resources/StartingVariant.xml"
  export TESSARY_RESOURCE_DIR="$resources"
}
