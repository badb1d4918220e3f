#!/usr/bin/env bash
# Runs a command with an X display: the current one when it answers, else a
# private Xvfb (never a fixed display number).
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$@"
fi
if [ -n "${DISPLAY:-}" ] && ! command -v xdpyinfo >/dev/null 2>&1; then
  exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1920x1200x24 +extension GLX -noreset" "$@"
