#!/usr/bin/env bash
# What watching a recording costs: the CPU of the Mirel process in each state a user leaves it in
# while recording, side by side in one run, with the headless recording's figure beside them.
#
#   scripts/bench-recording-views.sh [build dir] [--seconds S] [--settle S] [--record-minutes M]
#   scripts/bench-recording-views.sh build-release
#
# It starts a private X server (Xvfb, 1440x900) with openbox and trayer (a window manager and a
# tray, as on a desktop), then the demo (scripts/demo.sh with the given build, private config,
# data, cache and runtime folders, no session bus and no sound server) with a generated WAV file
# as the microphone (MIREL_RECORDER_INPUT=wav:<file>: a tone whose loudness changes, so the level
# meter moves). It drives the app with the mouse as a user would (xdotool) and measures, after
# --settle seconds (default 2) in each state, the app's CPU over --seconds (default 10; the
# scheduler's nanosecond count of all its threads):
#
#   idle      signed in, the dashboard shown, nothing recording
#   dashboard recording, the dashboard shown
#   live      recording, the live recording screen shown, captions off
#   pill      recording, the main window closed (to the tray), the recording pill shown
#   captions  recording, the live recording screen shown, captions on
#
# It prints each state's CPU in percent of one core, the ratios of pill, live and captions over
# dashboard, and then what the same recording costs without any view: scripts/bench-record.sh
# with --record-minutes (default 0.4) of audio, as a percentage of a core while recording.
# About 100 s. With MIREL_BENCH_SHOTS=<folder> it saves a screenshot of each state there, to
# check that the clicks reached it. Every process started here is stopped by its process id; the folders go at the end.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=${1:-build-release}
shift || true
seconds=10
settle=2
record_minutes=0.4
while [ $# -gt 0 ]; do
    case $1 in
        --seconds) seconds=$2; shift 2 ;;
        --settle) settle=$2; shift 2 ;;
        --record-minutes) record_minutes=$2; shift 2 ;;
        *) echo "unknown argument $1" >&2; exit 2 ;;
    esac
done
build=$(realpath "$build")
[ -x "$build/host/Mirel" ] && [ -x "$build/tools/fake_service/mirel-demo-service" ] \
    || { echo "no Mirel or mirel-demo-service in $build: build it first" >&2; exit 2; }
for tool in Xvfb openbox trayer xdotool python3; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/setup.sh installs it)" >&2; exit 2; }
done

work=$(mktemp -d /tmp/mirel-bench-views.XXXXXX)
chmod 700 "$work"
pids=()
demo=""
cleanup() {
    # The demo script pauses the recording and stops its service once Mirel has ended.
    [ -n "$demo" ] && kill -TERM "$demo" 2>/dev/null && wait "$demo" 2>/dev/null || true
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data \
    XDG_CACHE_HOME=$work/cache
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS
export PULSE_SERVER=unix:$work/no-sound-server

# The microphone: 24 kHz mono 16-bit, a 440 Hz tone whose loudness rises and falls every second.
python3 - "$work/mic.wav" <<'EOF'
import array, math, sys, wave
rate = 24000
second = array.array('h', (int(12000 * (0.2 + 0.8 * abs(math.sin(math.pi * i / rate)))
                                * math.sin(2 * math.pi * 440 * i / rate)) for i in range(rate)))
with wave.open(sys.argv[1], 'wb') as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(rate)
    w.writeframes(second.tobytes() * 300)
EOF

# A desktop of its own.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(head -1 "$work/display")
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
trayer --edge top --align right --widthtype pixel --width 40 --height 24 >"$work/trayer.log" 2>&1 &
pids+=($!)
sleep 1

# The app in demo mode.
MIREL_DEMO_SKIP_BUILD=1 MIREL_BUILD_DIR=$build MIREL_RECORDER_INPUT=wav:$work/mic.wav \
    "$root/scripts/demo.sh" >"$work/demo.log" 2>&1 &
demo=$!
app=""
for _ in $(seq 200); do
    app=$(pgrep -P "$demo" -x Mirel || true)
    [ -n "$app" ] && break
    sleep 0.05
done
[ -n "$app" ] || { echo "bench: Mirel did not start (see the demo's output)" >&2; cat "$work/demo.log" >&2; exit 1; }
# The first shown window of the app whose title matches (windows come and go meanwhile).
find_window() { # title pattern
    local found=""
    for _ in $(seq 100); do
        found=$(xdotool search --all --onlyvisible --pid "$app" --name "$1" 2>/dev/null | head -1 || true)
        [ -n "$found" ] && break
        sleep 0.1
    done
    [ -n "$found" ] || { echo "bench: no window $1 of Mirel came up" >&2; exit 1; }
    echo "$found"
}
main=$(find_window '^Mirel$')

cpu_s() { cat /proc/"$app"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.6f", s / 1e9 }'; }
now_s() { date +%s.%N; }
declare -A cpu
measure() { # name
    sleep "$settle"
    kill -0 "$app" 2>/dev/null || { echo "bench: Mirel ended before the state $1" >&2; exit 1; }
    local c0 t0 c1 t1
    c0=$(cpu_s); t0=$(now_s)
    sleep "$seconds"
    c1=$(cpu_s); t1=$(now_s)
    cpu[$1]=$(awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.2f", 100 * (c1 - c0) / (t1 - t0) }')
    printf '%-10s %6s %% of a core\n' "$1" "${cpu[$1]}"
    if [ -n "${MIREL_BENCH_SHOTS:-}" ]; then
        mkdir -p "$MIREL_BENCH_SHOTS"
        "$build/tools/screenshot/mirel-screenshot" "$MIREL_BENCH_SHOTS/$1.png" 2>/dev/null || true
    fi
}
# A click at (x, y) of a window, in its own coordinates, after the pointer has rested there.
click_in() { # window x y
    xdotool mousemove --window "$1" "$2" "$3"
    sleep 0.4
    xdotool click 1
    sleep 0.8
}
window_geometry() { # window -> "x y width height"
    xdotool getwindowgeometry --shell "$1" | awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2} /^HEIGHT=/{h=$2} END { print x, y, w, h }'
}

sleep 4 # the first page's lists load
xdotool windowactivate --sync "$main" 2>/dev/null || true
measure idle
read -r _ _ width height < <(window_geometry "$main")
# The bottom bar of the demo's dashboard holds four items (today, calendar, record, chats): the
# record button opens the capture options, whose first, "Capture live audio", records the
# microphone and opens the live recording screen.
record_x=$((width * 5 / 8))
record_y=$((height - 36))
click_in "$main" "$record_x" "$record_y"
click_in "$main" $((width / 2)) $((height - 370))
measure live
click_in "$main" 26 28 # the live screen's back arrow
measure dashboard
xdotool windowactivate --sync "$main" key --clearmodifiers alt+F4 # closed to the tray
pill=$(find_window '^RecordingPillPanel$')
measure pill
# The pill is 440 x 64: 10 of padding at the right, then stop, pause and "Open Mirel" (36 each,
# 6 apart).
click_in "$pill" $((440 - 10 - 36 - 6 - 36 - 6 - 18)) 32 # "Open Mirel"
main=$(find_window '^Mirel$')
xdotool windowactivate --sync "$main" 2>/dev/null || true
click_in "$main" "$record_x" "$record_y" # the running recording's screen again
sleep 1
click_in "$main" $((width - 52)) $((height - 156)) # the "Live transcribe" switch
sleep 2 # the captions connect
measure captions

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1fx", a / b; else print "-" }'; }
echo "pill over dashboard      $(ratio "${cpu[pill]}" "${cpu[dashboard]}") (aim 2x or less)"
echo "live over dashboard      $(ratio "${cpu[live]}" "${cpu[dashboard]}") (aim 3x or less)"
echo "captions over dashboard  $(ratio "${cpu[captions]}" "${cpu[dashboard]}") (aim 4x or less)"
kill -TERM "$demo" 2>/dev/null || true
wait "$demo" 2>/dev/null || true
demo=""

# The same recording without any view.
headless=$("$root/scripts/bench-record.sh" "$build" --minutes "$record_minutes" --withheld-minutes 0 2>/dev/null \
    | sed -n 's/.*"recordingCpuSecondsPerRecordedMinute": *\([0-9.eE+-]*\).*/\1/p' | head -1)
if [ -n "$headless" ]; then
    echo "headless   $(awk -v s="$headless" 'BEGIN { printf "%6.2f", 100 * s / 60 }') % of a core while recording (scripts/bench-record.sh, $headless CPU s per recorded minute)"
else
    echo "headless   - (scripts/bench-record.sh gave no figure)"
fi
