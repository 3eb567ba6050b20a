#!/usr/bin/env bash
# Cost of `mirel-host capture` beside two parec recording the same sources: CPU seconds per minute
# of audio and resident memory after each checkpoint (default after 1 and 10 minutes).
#
#   scripts/bench-capture.sh [build dir] [checkpoints in minutes...]
#   scripts/bench-capture.sh build 1 10
#
# Everything runs against a private PulseAudio server of its own (runtime folder under /tmp): a
# 24 kHz mono "microphone" (a null sink's monitor remapped as the default source) and a 44.1 kHz
# stereo default output, with a tone played into each for the whole run. Nothing of the machine's
# own sound setup is touched; every process started here is stopped by its process id.
set -euo pipefail

build=${1:-build}
shift || true
checkpoints=("$@")
[ ${#checkpoints[@]} -gt 0 ] || checkpoints=(1 10)
tool=$(realpath "$build/tools/mirel_host/mirel-host")
[ -x "$tool" ] || { echo "no $tool: build the target mirel-host first" >&2; exit 2; }

work=$(mktemp -d /tmp/mirel-bench-capture.XXXXXX)
chmod 700 "$work"
export XDG_RUNTIME_DIR=$work/run HOME=$work
mkdir -m 700 "$XDG_RUNTIME_DIR"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    [ -n "${daemon:-}" ] && kill "$daemon" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

pulseaudio --daemonize=no -n --exit-idle-time=-1 --use-pid-file=no --realtime=no --high-priority=no \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$work/native" >"$work/daemon.log" 2>&1 &
daemon=$!
export PULSE_SERVER=unix:$work/native
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl load-module module-null-sink sink_name=micsink rate=24000 channels=1 >/dev/null
pactl load-module module-remap-source master=micsink.monitor source_name=realmic >/dev/null
pactl set-default-source realmic
pactl load-module module-null-sink sink_name=spk rate=44100 channels=2 >/dev/null
pactl set-default-sink spk

# Endless tones: 440 Hz into the microphone, 1 kHz into the output.
tone() { # frequency rate channels
    python3 -c '
import math, struct, sys
f, rate, ch = float(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
period = [int(12000 * math.sin(2 * math.pi * f * i / rate)) for i in range(rate)]
second = b"".join(struct.pack("<" + "h" * ch, *([v] * ch)) for v in period)
out = sys.stdout.buffer
while True:
    out.write(second)
' "$@" 2>/dev/null
}
tone 440 24000 1 | pacat --playback --raw --device=micsink --format=s16le --rate=24000 --channels=1 &
pids+=($!)
tone 1000 44100 2 | pacat --playback --raw --device=spk --format=s16le --rate=44100 --channels=2 &
pids+=($!)

mkfifo "$work/commands"
sleep infinity >"$work/commands" &
pids+=($!)
"$tool" capture --session-id bench --data-dir "$work/data" <"$work/commands" >"$work/capture.jsonl" 2>"$work/capture.log" &
capture=$!
pids+=($capture)
parec --device=realmic --rate=24000 --channels=1 --format=float32le >/dev/null &
mic=$!
pids+=($mic)
parec --device=spk.monitor --rate=44100 --channels=2 --format=s16le >/dev/null &
monitor=$!
pids+=($monitor)

ticks=$(getconf CLK_TCK)
cpu() { awk -v t="$ticks" '{ printf "%.2f", ($14 + $15) / t }' "/proc/$1/stat"; }
rss() { awk '/^VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }

start=$(date +%s)
printf '%-8s %-26s %12s %10s\n' minutes process "cpu s/min" "rss MiB"
for minutes in "${checkpoints[@]}"; do
    sleep $(( start + minutes * 60 - $(date +%s) ))
    for entry in "mirel-host capture:$capture" "parec microphone:$mic" "parec output monitor:$monitor"; do
        name=${entry%%:*} pid=${entry##*:}
        kill -0 "$pid" 2>/dev/null || { echo "$name ended early" >&2; exit 1; }
        printf '%-8s %-26s %12s %10s\n' "$minutes" "$name" \
            "$(awk -v c="$(cpu "$pid")" -v m="$minutes" 'BEGIN { printf "%.3f", c / m }')" "$(rss "$pid")"
    done
done
kill -TERM "$capture"
wait "$capture" && status=0 || status=$?
echo "capture: exit $status, $(grep -c '"onChunkReady"' "$work/capture.jsonl") chunk files," \
     "$(du -sh "$work/data" | cut -f1) written"
