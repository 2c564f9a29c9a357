#!/usr/bin/env bash
# Runs a test binary on a virtual X server with openbox as its window manager.
# Usage: run.sh TEST-BINARY [ARGS...]
set -euo pipefail
binary=$1
shift
source "$(dirname "$0")/../../testing/temp-home.sh"
export QT_QPA_PLATFORM=xcb
exec timeout 150 xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
    openbox --sm-disable >/dev/null 2>&1 &
    for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.1; done
    "$@"
    status=$?
    kill %1 2>/dev/null
    exit $status' run "$binary" "$@"
