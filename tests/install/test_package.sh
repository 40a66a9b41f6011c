#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, unpacked into a scratch root (dpkg-deb -x) and started
# from there, from another folder, as two users with private homes, on a
# private Xvfb: each user gets a folder of their own, laid out on the first
# start and used as the installation folder, and nothing under the unpacked
# root changes. The application id is the same in the desktop entry's name,
# the metainfo, the icons' names and the running window's class.
#
# Usage: test_package.sh DEB
set -uo pipefail
deb=$1
tmp=$(mktemp -d)
xvfb_pid='' player_pid=''
cleanup() {
    for pid in $player_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$tmp"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

root=$tmp/root
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x $deb"; exit 1; }
entry=$(find "$root/usr/share/applications" -name '*.desktop')
id=$(basename "$entry" .desktop)
metainfo=$root/usr/share/metainfo/$id.metainfo.xml
echo "application id: $id"
[ "$(echo "$entry" | wc -l)" -eq 1 ] || fail "not one desktop entry: $entry"
grep -qx "Icon=$id" "$entry" || fail "the desktop entry's icon is not $id"
grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $id.desktop"
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "no scalable icon $id.svg"
for size in 48 64 128 256; do
    png=$root/usr/share/icons/hicolor/${size}x$size/apps/$id.png
    [ "$(identify -format '%m %wx%h' "$png" 2>&1)" = "PNG ${size}x$size" ] || fail "no ${size}px icon $id.png"
done
[ -L "$root/usr/bin/qvplayer" ] || fail "no /usr/bin/qvplayer"

# Read-only to the users, as an installed package is.
chmod -R a-w "$root"
snapshot() { (cd "$root" && find . -printf '%p %y %m %s %T@\n' | sort && find . -type f -exec md5sum {} + | sort); }
before=$(snapshot)

# -displayfd: Xvfb picks a free display and writes its number once it accepts clients.
mkfifo "$tmp/displayfd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/displayfd" >/dev/null 2>&1 &
xvfb_pid=$!
display=:$(timeout 10 head -n 1 "$tmp/displayfd")
[ "$display" != : ] || { echo "FAIL: Xvfb did not start"; exit 1; }

# run_user NAME: starts the packaged player for a user with home $tmp/NAME,
# from another folder, until its folder is laid out and in use.
run_user() {
    local home=$tmp/$1 here=$tmp/elsewhere-$1
    mkdir -p "$home" "$here"
    local folder=$home/.local/share/$id
    (cd "$here" && exec env -i PATH=/usr/bin:/bin HOME="$home" DISPLAY="$display" QT_QPA_PLATFORM=xcb \
        QVPLAYER_MPV_OPTIONS=ao=null DBUS_SESSION_BUS_ADDRESS="unix:path=$tmp/no-bus" \
        "$root/usr/bin/qvplayer" >"$tmp/$1.log" 2>&1) &
    player_pid=$!
    # The main window shows after the layout and the lock of the one player
    # per folder.
    local win
    win=$(DISPLAY=$display timeout 20 xdotool search --sync --onlyvisible --pid "$player_pid" \
        --name "Quorvell Music Player" | head -1)
    [ -n "$win" ] || fail "$1: no main window"
    [ -e "$folder/qvplayer.lock" ] || fail "$1: the player did not take $folder/qvplayer.lock"
    for f in Playlists/playlists.ini updater/version.ini; do
        [ -f "$folder/$f" ] || fail "$1: $folder/$f was not made"
    done
    [ -d "$folder/temp" ] || fail "$1: $folder/temp was not made"
    DISPLAY=$display xprop -id "$win" WM_CLASS | grep -q "\"$id\"" ||
        fail "$1: the window's class is not $id: $(DISPLAY=$display xprop -id "$win" WM_CLASS)"
    kill "$player_pid"
    wait "$player_pid" 2>/dev/null
    player_pid=''
    [ -z "$(ls -A "$here")" ] || fail "$1: the player wrote into the folder it was started from"
}
run_user first
run_user second
[ "$(snapshot)" = "$before" ] || fail "the unpacked package changed"
chmod -R u+w "$root"

if [ "$failures" -gt 0 ]; then
    cat "$tmp"/*.log
    echo "test_package: $failures failures"
    exit 1
fi
echo "test_package: passed"
