#!/usr/bin/env bash
# The main job: installs whatever Debian packages are missing, configures, builds the program and
# runs it, handing it the files named on the command line.
#
#   bash scripts/run.sh [files]
#
# Without a display (neither DISPLAY nor WAYLAND_DISPLAY set) it runs headless: Qt's offscreen
# platform, the framework's scripted answers, alerts written to the alert log in the user's data
# folder. It then runs until Ctrl-C or SIGTERM.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
jobs="$(nproc 2>/dev/null || echo 2)"
cmake --preset default
cmake --build --preset default -j "$jobs" --target tessary

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=offscreen TESSARY_QUORVEL_BACKEND=scripted TESSARY_NO_ALERTS=1
  data="${XDG_DATA_HOME:-$HOME/.local/share}/Tessary"
  mkdir -p "$data"
  export TESSARY_QUORVEL_LOG="${TESSARY_QUORVEL_LOG:-$data/framework.log}"
  echo "Running headless; framework calls go to $TESSARY_QUORVEL_LOG, alerts to $data/alert_log.txt."
  echo "Stop it with Ctrl-C or SIGTERM."
fi
exec build/default/bin/tessary "$@"
