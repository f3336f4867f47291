#!/bin/sh
# Starts the sample application (make run): run-sample.sh PROGRAM ARGUMENT..., with the sample's
# settings (SMVARS, SMPATH, QDBDIR) in the environment. On the terminal when standard input and
# output are one. Otherwise (CI, `make run | tee log`) it runs headless with no keys, so it ends
# at once: that is said, as there is no display to show it.
# The program replaces this shell: a stop (Ctrl-Z) and fg reach it as they reach make.
if [ -t 0 ] && [ -t 1 ]; then
  exec "$@"
fi
program=$1
shift
echo "make run: no terminal (standard input and output must both be one), so the sample ran headless, without a display or keys, and ended at once" >&2
exec "$program" --headless "$@" </dev/null
