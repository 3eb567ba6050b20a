#!/usr/bin/env bash
# The host's panels on a real X desktop: Xvfb with a window manager (openbox) and an XEmbed tray
# (trayer at the top right), driven through `mirel-host shell`.
#   1. A click on the tray icon opens the popover where the placement rule puts it (under the
#      icon, right edges aligned, 8 inside the screen, 4 below); a second click closes it.
#   2. The recording pill shown from the logic's side appears at its fallback place (24 left of the
#      main window's docked column, 120 above the bottom) and leaves the active window of another
#      application active.
#   3. The meeting-detected panel shows 16 left of the column and 16 down, without the focus.
#   4. A pill moved by the window manager opens at that place in the next run.
#   5. The main window is docked at the right edge from the first moment it is on screen.
# usage: desktop_smoke.sh <mirel-host> [<mirel-screenshot>]
# With MIREL_SHOT_DIR set, screenshots of each step are saved there.
set -euo pipefail

HOST_TOOL=$1
SHOOT=${2:-}
for tool in Xvfb openbox trayer xdotool xwininfo xmessage; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh installs it)"; exit 1; }
done

WORK=$(mktemp -d)
PIDS=()
cleanup() {
  exec 7>&- 2>/dev/null || true
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR=$WORK/run XDG_CONFIG_HOME=$WORK/config HOME=$WORK
mkdir -m 700 -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
unset QT_QPA_PLATFORM QT_QUICK_BACKEND WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
export QT_QUICK_BACKEND=software

W=1280 H=800
exec 3> "$WORK/display"
Xvfb -displayfd 3 -screen 0 ${W}x${H}x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
PIDS+=($!)
exec 3>&-
for _ in $(seq 50); do [ -s "$WORK/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$WORK/display")

fail() { echo "FAIL: $*"; echo "--- shell output"; cat "$WORK/out" 2>/dev/null; echo "--- shell log"; tail -20 "$WORK/err" 2>/dev/null; exit 1; }
waitFor() { # waitFor <seconds> <command...>
  local tries=$(( $1 * 10 )); shift
  for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
  return 1
}
shot() { [ -n "${MIREL_SHOT_DIR:-}" ] && [ -n "$SHOOT" ] && "$SHOOT" "$MIREL_SHOT_DIR/$1" 2>/dev/null || true; }
# "x y w h" of the viewable top-level window named $1 (the panels carry their class name as title)
geometryOf() {
  local id
  id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) || return 1
  [ -n "$id" ] || return 1
  xwininfo -id "$id" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}'
}
isViewable() { xwininfo -id "$1" 2>/dev/null | grep -q "IsViewable"; }
activeName() { xdotool getactivewindow getwindowname 2>/dev/null; }

openbox >"$WORK/openbox.log" 2>&1 &
PIDS+=($!)
waitFor 5 xwininfo -root -tree -display "$DISPLAY" >/dev/null 2>&1 || fail "no X server"
sleep 0.5
trayer --edge top --align right --widthtype pixel --width 120 --height 24 --transparent false >"$WORK/trayer.log" 2>&1 &
PIDS+=($!)
waitFor 5 sh -c 'xwininfo -root -tree | grep -q "\"panel\": (\"panel\" \"trayer\")"' || fail "trayer did not start"

# another application, active before the host starts
xmessage -geometry 300x100+100+100 "another application" &
PIDS+=($!)
waitFor 5 sh -c 'xdotool search --onlyvisible --class xmessage >/dev/null' || fail "xmessage did not start"
OTHER=$(xdotool search --onlyvisible --class xmessage | tail -1)

startShell() {
  rm -f "$WORK/in"; mkfifo "$WORK/in"
  "$HOST_TOOL" shell --hide-main-window <"$WORK/in" >"$WORK/out" 2>"$WORK/err" &
  SHELL_PID=$!
  PIDS+=($SHELL_PID)
  exec 7>"$WORK/in"
  waitFor 10 grep -q '"started":true' "$WORK/out" || fail "the shell did not start"
}
stopShell() {
  exec 7>&-
  waitFor 10 sh -c "! kill -0 $SHELL_PID 2>/dev/null" || fail "the shell did not end with its input"
}
send() { printf '%s\n' "$@" >&7; }

# --- 1. the popover under the tray icon
startShell
iconLine() { xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/{p=1} p && /\("mirel-host" "Mirel"\)/{print; exit}'; }
waitFor 10 sh -c "xwininfo -root -tree | awk '/\"panel\": \\(\"panel\" \"trayer\"\\)/{p=1} p && /\\(\"mirel-host\" \"Mirel\"\\)/{f=1} END{exit !f}'" \
  || fail "the status item never appeared in the tray"
# "  0x...  "Mirel": ("mirel-host" "Mirel")  22x22+0+0  +1257+1"
read -r IW IH IX IY < <(iconLine | sed -E 's/.* ([0-9]+)x([0-9]+)\+-?[0-9]+\+-?[0-9]+ +\+(-?[0-9]+)\+(-?[0-9]+).*/\1 \2 \3 \4/')
[ -n "${IX:-}" ] || fail "no icon geometry in: $(iconLine)"
xdotool windowactivate --sync "$OTHER" >/dev/null 2>&1 || true
xdotool mousemove $((IX + IW / 2)) $((IY + IH / 2)) click 1
waitFor 5 geometryOf TrayPanel >/dev/null || fail "a click on the icon did not open the popover"
read -r PX PY PW PH < <(geometryOf TrayPanel)
min() { [ "$1" -lt "$2" ] && echo "$1" || echo "$2"; }
max() { [ "$1" -gt "$2" ] && echo "$1" || echo "$2"; }
EXPECT_X=$(min "$(max $((IX + IW - PW)) 8)" "$(max $((W - PW - 8)) 8)")
EXPECT_Y=$((IY + IH + 4))
[ "$PX $PY" = "$EXPECT_X $EXPECT_Y" ] || fail "popover at $PX,$PY; the rule says $EXPECT_X,$EXPECT_Y (icon ${IW}x${IH}+$IX+$IY)"
echo "popover at $PX,$PY (${PW}x${PH}) under the icon at $IX,$IY"
shot popover.png
TRAY_ID=$(xdotool search --onlyvisible --name '^TrayPanel$' | head -1)
sleep 0.4 # past the reopen debounce
xdotool mousemove $((IX + IW / 2)) $((IY + IH / 2)) click 1
waitFor 5 sh -c "! xwininfo -id $TRAY_ID | grep -q IsViewable" || fail "a second click did not close the popover"

# --- 2. the pill leaves another application active
xdotool windowactivate --sync "$OTHER" >/dev/null 2>&1 || fail "could not activate the other application"
[ "$(activeName)" = "xmessage" ] || fail "the other application is not active: $(activeName)"
send '{"channel":"mirel/recording_pill_native","method":"pushState","arguments":{"elapsed":65,"paused":false}}' \
     '{"channel":"mirel/recording_pill_native","method":"show"}'
waitFor 5 geometryOf RecordingPillPanel >/dev/null || fail "the pill did not show"
read -r LX LY LW LH < <(geometryOf RecordingPillPanel)
# The column is 480 wide plus the borders the window manager gives the main window (a few points).
besideColumn() { # besideColumn <right edge> <gap>
  [ "$1" -le $((W - 480 - $2)) ] && [ "$1" -ge $((W - 480 - $2 - 12)) ]
}
besideColumn $((LX + LW)) 24 && [ "$LY" = "$((H - 120 - LH))" ] || fail "pill at $LX,$LY, not at its fallback place"
sleep 0.5
[ "$(activeName)" = "xmessage" ] || fail "showing the pill changed the active window to: $(activeName)"
echo "pill at $LX,$LY (${LW}x${LH}); the other application stayed active"
shot pill-fallback.png

# --- 3. the meeting-detected panel, 16 inside the top right corner, without the focus
send '{"channel":"mirel/system_notifications","method":"showMeetingDetected","arguments":{"bundleId":"us.zoom.xos","appName":"Zoom"}}'
waitFor 5 geometryOf MeetingDetectedPanelWindow >/dev/null || fail "the meeting panel did not show"
read -r MX MY MW MH < <(geometryOf MeetingDetectedPanelWindow)
besideColumn $((MX + MW)) 16 && [ "$MY" = 16 ] || fail "meeting panel at $MX,$MY (${MW}x${MH})"
sleep 0.5
[ "$(activeName)" = "xmessage" ] || fail "the meeting panel took the focus: $(activeName)"
echo "meeting panel at $MX,$MY (${MW}x${MH})"
shot meeting-panel.png

# --- 4. a moved pill comes back at its place
PILL_ID=$(xdotool search --onlyvisible --name '^RecordingPillPanel$' | head -1)
xdotool windowmove "$PILL_ID" 200 300
waitFor 5 grep -q "originX=200" "$XDG_CONFIG_HOME/Mirel/host.ini" || fail "the move was not stored"
stopShell
startShell
send '{"channel":"mirel/recording_pill_native","method":"show"}'
waitFor 5 geometryOf RecordingPillPanel >/dev/null || fail "the pill did not show after the restart"
read -r LX LY _ _ < <(geometryOf RecordingPillPanel)
[ "$LX $LY" = "200 300" ] || fail "after a restart the pill is at $LX,$LY, not where it was moved"
echo "after a restart the pill opened at $LX,$LY"
shot pill-moved.png
stopShell

# --- 5. the main window, docked from its first frame on (the shell's logic never places it)
rm -f "$WORK/in"; mkfifo "$WORK/in"
"$HOST_TOOL" shell <"$WORK/in" >"$WORK/out" 2>"$WORK/err" &
SHELL_PID=$!
PIDS+=($SHELL_PID)
exec 7>"$WORK/in"
FIRST=""
for _ in $(seq 500); do
  for id in $(xdotool search --onlyvisible --name '^Mirel$' 2>/dev/null); do
    g=$(xwininfo -id "$id" 2>/dev/null | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}')
    case "$g" in *" 480 "*) FIRST=$g; break 2 ;; esac
  done
  sleep 0.01
done
[ -n "$FIRST" ] || fail "the main window never showed"
read -r AX AY AW AH <<<"$FIRST"
# (the window manager's borders may shift it by a point or two until it has framed the window)
[ $((AX + AW)) -le $((W + 8)) ] && [ $((AX + AW)) -ge $((W - 8)) ] && [ "$AH" -ge $((H - 40)) ] \
  || fail "the main window first showed at $AX,$AY (${AW}x${AH}), not docked at the right edge"
echo "the main window first showed at $AX,$AY (${AW}x${AH})"
shot main-window.png
stopShell
echo "PASS"
