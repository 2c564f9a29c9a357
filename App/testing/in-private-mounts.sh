#!/usr/bin/env bash
# Runs a test program in a private mount namespace of its own, where it may mount a FUSE file
# system; where none can be made, it runs as it is and its mount tests skip themselves.
if unshare -m --propagation private true 2>/dev/null; then
    exec unshare -m --propagation private env QUILL_PRIVATE_MOUNTS=1 "$@"
fi
echo "no private mount namespace here: the mount tests skip"
exec "$@"
