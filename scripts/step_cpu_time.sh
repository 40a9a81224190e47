#!/usr/bin/env bash
# A compiler and linker launcher that appends each build step's CPU time to a log, for comparing
# build changes on a busy machine, where .ninja_log's wall times mostly measure the other work.
#
#   CCACHE_DISABLE=1 cmake --preset default -B /tmp/build \
#       -DCCACHE_PROGRAM="$PWD/scripts/step_cpu_time.sh" \
#       -DCMAKE_CXX_LINKER_LAUNCHER="$PWD/scripts/step_cpu_time.sh"
#   STEP_CPU_LOG=/tmp/steps.log cmake --build /tmp/build -j 4
#   scripts/ninja_top.py /tmp/build --cpu /tmp/steps.log
#
# Each line: user seconds, system seconds, wall seconds, the step's output file.
output=""
previous=""
for argument in "$@"; do
  if [ "$previous" = "-o" ]; then
    output="$argument"
  fi
  previous="$argument"
done
exec /usr/bin/time -a -o "${STEP_CPU_LOG:-/tmp/step_cpu_time.log}" -f "%U %S %e $output" "$@"
