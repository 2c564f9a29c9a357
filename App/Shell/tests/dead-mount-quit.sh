#!/usr/bin/env bash
# The real program under a virtual X server, scanning a FUSE folder whose listing never returns
# (a mount whose server stopped answering): the window keeps answering, and Ctrl+Q ends the
# process within 2 seconds although a scan worker still waits on the mount.
# Run in a private mount namespace (App/testing/in-private-mounts.sh); exit 77 = skipped.
# Usage: dead-mount-quit.sh PROGRAM PENDING-SCAN-TOOL HANGING-FS
set -euo pipefail
program=$1
pending=$2
hanging=$3

[ "${QUILL_PRIVATE_MOUNTS:-}" = 1 ] || { echo "skipped: needs a private mount namespace"; exit 77; }
[ -w /dev/fuse ] || { echo "skipped: /dev/fuse is missing"; exit 77; }
/usr/bin/python3 -c 'import fusepy' 2>/dev/null || { echo "skipped: python3-fusepy is missing"; exit 77; }
command -v xdotool >/dev/null || { echo "skipped: xdotool is missing"; exit 77; }

source "$(dirname "$0")/../../testing/temp-home.sh"
mkdir "$home/mnt"
/usr/bin/python3 "$hanging" "$home/mnt" "$home/stop" >/dev/null &
fs=$!
# The file system goes first: its end fails what still waits on it, and the home can go.
trap 'kill -9 $fs 2>/dev/null || true; wait $fs 2>/dev/null || true; umount -l "$home/mnt" 2>/dev/null || true; rm -rf "$home"' EXIT
for _ in $(seq 200); do
    grep -q " $home/mnt " /proc/self/mountinfo && break
    sleep 0.05
done
grep -q " $home/mnt " /proc/self/mountinfo || { echo "the FUSE file system did not mount"; exit 1; }

"$pending" "$home/mnt"

cat >"$home/drive.sh" <<'DRIVE'
set -u
program=$1 home=$2 fs=$3
# A window manager gives the window the focus that the shortcut needs.
command -v openbox >/dev/null && { openbox >/dev/null 2>&1 & sleep 0.5; }
"$program" 2>"$home/stderr" &
app=$!
# Ended: gone, or a zombie. A thread stuck in the kernel on the dead mount keeps the zombie
# until the file system's server goes; nothing of the program runs any more.
ended() {
    local state
    state=$(awk '/^State:/ {print $2}' /proc/$app/status 2>/dev/null)
    [ -z "$state" ] || [ "$state" = Z ]
}
win=
for _ in $(seq 300); do
    win=$(xdotool search --onlyvisible --name 'Quillstead$' 2>/dev/null | head -1)
    [ -n "$win" ] && break
    sleep 0.1
done
[ -n "$win" ] || { echo "no window"; kill -9 $app; exit 1; }
# The pending scan starts at once and its worker is soon stuck in hang/.
sleep 3
ended && { echo "the program ended by itself"; exit 1; }
xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win" 2>/dev/null || true
start=$(date +%s%N)
xdotool key ctrl+q
for _ in $(seq 250); do
    ended && break
    sleep 0.02
done
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
if ! ended; then
    echo "still running 2 s after Ctrl+Q; visible windows: $(xdotool search --onlyvisible --name Quillstead | wc -l)"
    kill -9 $app
    exit 1
fi
kill -9 $fs 2>/dev/null # lets the kernel finish the stuck thread, so the zombie can be reaped
wait $app
status=$?
echo "quit took $elapsed ms, status $status"
[ "$status" -eq 0 ] || exit 1
[ "$elapsed" -le 2000 ] || { echo "more than 2 s"; exit 1; }
DRIVE

timeout 90 xvfb-run -a -s "-screen 0 1600x1000x24" bash "$home/drive.sh" "$program" "$home" "$fs" || {
    echo "failed"
    cat "$home/stderr" 2>/dev/null | tail -20
    exit 1
}
