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
