#!/usr/bin/env bash
# The Debian package, made by cpack on an existing build: exactly the program, the root-owned
# administrator helper, its polkit policy, the desktop entry and the icon, with root as owner and
# the usual modes, its dependencies declared, a desktop entry that validates.
# Usage: package.sh BUILD-FOLDER
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "$1"; exit 1; }

(cd "$build" && cpack --config CPackConfig.cmake -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; fail "cpack failed"; }
deb=$(ls "$out"/quillstead_*.deb)
echo "$deb"

# Mode, owner and path of every entry, directories with a trailing slash.
dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' | sed 's| \./| /|' >"$out/contents"
cat "$out/contents"
expected='-rwxr-xr-x root/root /usr/bin/quillstead
-rwxr-xr-x root/root /usr/libexec/quillstead/quillstead-admin
-rw-r--r-- root/root /usr/share/applications/quillstead.desktop
-rw-r--r-- root/root /usr/share/icons/hicolor/scalable/apps/quillstead.svg
-rw-r--r-- root/root /usr/share/polkit-1/actions/org.quillstead.admin.policy'
files=$(grep -v '^d' "$out/contents" | LC_ALL=C sort -k3)
[ "$files" = "$expected" ] || { diff <(echo "$expected") <(echo "$files"); fail "the package holds other files"; }
grep '^d' "$out/contents" | grep -v '^drwxr-xr-x root/root ' && fail "a folder with another owner or mode"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for package in pkexec qt6-qpa-plugins libqt6widgets6 libqt6network6 libqt6dbus6 libicu libpcre2-8; do
    grep -q "$package" <<<"$depends" || fail "$package is not declared"
done
[ "$(dpkg-deb -f "$deb" Package)" = quillstead ] || fail "the package has another name"

# The helper's installed path is what the policy names and the program runs.
mkdir "$out/root"
dpkg-deb -x "$deb" "$out/root"
grep -qF '<annotate key="org.freedesktop.policykit.exec.path">/usr/libexec/quillstead/quillstead-admin</annotate>' \
    "$out/root/usr/share/polkit-1/actions/org.quillstead.admin.policy" || fail "the policy names another helper"
grep -qaF /usr/libexec/quillstead/quillstead-admin "$out/root/usr/bin/quillstead" || fail "the program runs another helper"
desktop-file-validate "$out/root/usr/share/applications/quillstead.desktop" || fail "the desktop entry does not validate"
echo "package ok"
