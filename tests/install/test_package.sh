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
# wait_for SECONDS COMMAND...: true once COMMAND succeeds.
wait_for() {
    local tries=$(($1 * 10))
    shift
    for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
    return 1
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

Xvfb :93 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
wait_for 10 xdpyinfo -display :93 >/dev/null 2>&1 || { echo "FAIL: Xvfb did not start"; exit 1; }

# run_user NAME: starts the packaged player for a user with home $tmp/NAME,
# from another folder, until its folder is laid out and in use.
run_user() {
    local home=$tmp/$1 here=$tmp/elsewhere-$1
    mkdir -p "$home" "$here"
    local folder=$home/.local/share/$id
    (cd "$here" && env -i PATH=/usr/bin:/bin HOME="$home" DISPLAY=:93 QT_QPA_PLATFORM=xcb \
        QVPLAYER_MPV_OPTIONS=ao=null DBUS_SESSION_BUS_ADDRESS="unix:path=$tmp/no-bus" \
        "$root/usr/bin/qvplayer" >"$tmp/$1.log" 2>&1) &
    player_pid=$!
    # The lock of the one player per folder is taken after the layout.
    wait_for 20 test -e "$folder/qvplayer.lock" || fail "$1: the player did not take $folder/qvplayer.lock"
    for f in Playlists/playlists.ini updater/version.ini; do
        [ -f "$folder/$f" ] || fail "$1: $folder/$f was not made"
    done
    [ -d "$folder/temp" ] || fail "$1: $folder/temp was not made"
    if [ "$1" = first ]; then
        local win
        win=$(DISPLAY=:93 timeout 10 xdotool search --sync --onlyvisible --name "Quorvell Music Player" | head -1)
        DISPLAY=:93 xprop -id "$win" WM_CLASS | grep -q "\"$id\"" ||
            fail "the window's class is not $id: $(DISPLAY=:93 xprop -id "$win" WM_CLASS)"
    fi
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
