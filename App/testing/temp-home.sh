# Sourced by the end-to-end tests: a temporary home ($home) that holds the program's settings,
# state, data and cache folders, removed on exit, and the program on the real X server of xvfb-run.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state XDG_DATA_HOME=$home/data \
       XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
# libdbus keeps a buffer for the life of the process, which the sanitizer build reports.
echo "leak:libdbus-1.so" >"$home/leaks.supp"
export LSAN_OPTIONS="suppressions=$home/leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
