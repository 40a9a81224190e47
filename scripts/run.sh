#!/usr/bin/env bash
# The main job: installs whatever Debian packages are missing, configures, builds the program and
# runs it.
#
#   bash scripts/run.sh [files]                    on a desktop: the program, opening the files
#   bash scripts/run.sh --example [--output DIR]   the example painting, played headless
#
# Without a display (neither DISPLAY nor WAYLAND_DISPLAY set), or with --example, it plays
# examples/first-painting.txt headless (`tessary --play FILE --quit`): the script, with the output
# folder's absolute path put into its save paths, is written into the output folder (default:
# output/ in the source tree), the program makes the painting and saves the native file and a PNG
# copy there, pngcheck checks the PNG and both paths are printed.
set -euo pipefail
cd "$(dirname "$0")/.."

example=
output=output
files=()
while [ $# -gt 0 ]; do
  case "$1" in
    --example) example=1 ;;
    --output)
      [ $# -ge 2 ] || { echo "run.sh: --output needs a folder" >&2; exit 2; }
      output="$2"
      shift ;;
    *) files+=("$1") ;;
  esac
  shift
done
[ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && example=1

bash scripts/deps.sh
jobs="$(nproc 2>/dev/null || echo 2)"
cmake --preset default
cmake --build --preset default -j "$jobs" --target tessary

[ -n "$example" ] || exec build/default/bin/tessary "${files[@]}"

[ ${#files[@]} -eq 0 ] || echo "run.sh: the example run opens no files; ignored: ${files[*]}" >&2
mkdir -p "$output"
out="$(cd "$output" && pwd -P)"
# Script paths are quoted strings of at most 255 bytes.
case "$out" in
  *'"'* | *$'\n'* | *'\'*) echo "run.sh: the output folder's path may not hold quotes, backslashes or line breaks: $out" >&2; exit 2 ;;
esac
if [ "$(printf '%s' "$out/first-painting.rif" | wc -c)" -gt 255 ]; then
  echo "run.sh: the output folder's path is too long for a script (at most 255 bytes with the file name): $out" >&2
  exit 2
fi
shopt -u patsub_replacement 2>/dev/null || true
template="$(cat examples/first-painting.txt)"
script="$out/first-painting.txt"
printf '%s\n' "${template//@OUTPUT@/$out}" >"$script"

env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM build/default/bin/tessary --play "$script" --quit
pngcheck -q "$out/first-painting.png"
echo "Native file: $out/first-painting.rif"
echo "PNG copy:    $out/first-painting.png"
