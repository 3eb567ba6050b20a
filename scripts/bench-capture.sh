#!/usr/bin/env bash
# Cost of `mirel-host capture` beside two parec recording the same sources: CPU seconds per minute
# of audio and resident memory after each checkpoint (default after 1 and 10 minutes), with the
# capture's CPU over the two parec together (the ratio).
#
#   scripts/bench-capture.sh [build dir] [checkpoints in minutes...]
#   scripts/bench-capture.sh build 1 10
#   scripts/bench-capture.sh build-release --runs 5 --seconds 20
#
# With --runs N (and --seconds S, default 20) it records N times S seconds, each run with a fresh
# capture and parec, and prints for each run and as medians: the capture's CPU from its launch
# (start-up included, in clock ticks), its CPU after the first 5 s (steady, from the scheduler's
# nanosecond count), the parec's over the same spans and the two ratios. With --threads it also
# prints, for each run, every thread of the capture and of the two parec over the steady span: its
# CPU in ms and how many times it was scheduled (its wake-ups).
#
# With --read-sizes (and --seconds S) it measures only what the size of a read costs: one parec
# records the microphone at 24 kHz in fragments of 1024 frames (43 ms), then one in the capture's
# 200 ms fragments (the server hands them over about every 100 ms), each for S seconds, and prints
# for each the CPU and wake-ups of parec and of the sound server. No capture runs.
#
# Everything runs against a private PulseAudio server of its own (runtime folder under /tmp): a
# 24 kHz mono "microphone" (a null sink's monitor remapped as the default source) and a 44.1 kHz
# stereo default output, with a tone played into each for the whole run. Nothing of the machine's
# own sound setup is touched; every process started here is stopped by its process id.
set -euo pipefail

build=${1:-build}
shift || true
runs=0
seconds=20
threads=0
read_sizes=0
checkpoints=()
while [ $# -gt 0 ]; do
    case $1 in
        --runs) runs=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        --threads) threads=1; shift ;;
        --read-sizes) read_sizes=1; shift ;;
        *) checkpoints+=("$1"); shift ;;
    esac
done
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

if [ "$read_sizes" = 1 ]; then
    # CPU ms and wake-ups of every live thread of a process, to the nanosecond.
    sched() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1; w += $3 } END { printf "%.1f %d\n", s / 1e6, w }'; }
    printf '%-22s %12s %10s %14s %12s\n' "read size" "parec ms" "wake-ups" "server ms" "wake-ups"
    for ms in 43 200; do
        parec --device=realmic --rate=24000 --channels=1 --format=float32le --latency-msec=$ms >/dev/null &
        reader=$!
        pids+=($reader)
        sleep 2
        read -r c0 w0 < <(sched "$reader")
        read -r s0 v0 < <(sched "$daemon")
        sleep "$seconds"
        read -r c1 w1 < <(sched "$reader")
        read -r s1 v1 < <(sched "$daemon")
        kill "$reader"
        wait "$reader" 2>/dev/null || true
        label=$([ "$ms" = 43 ] && echo "1024 frames (43 ms)" || echo "200 ms fragments")
        awk -v l="$label" -v c0="$c0" -v c1="$c1" -v w0="$w0" -v w1="$w1" -v s0="$s0" -v s1="$s1" -v v0="$v0" -v v1="$v1" \
            'BEGIN { printf "%-22s %12.1f %10d %14.1f %12d\n", l, c1 - c0, w1 - w0, s1 - s0, v1 - v0 }'
    done
    echo "(over $seconds s each)"
    exit 0
fi

mkfifo "$work/commands"
sleep infinity >"$work/commands" &
pids+=($!)

ticks=$(getconf CLK_TCK)
# CPU seconds of a process since its launch, threads that ended included (clock ticks: 10 ms steps).
cpu() { awk -v t="$ticks" '{ printf "%.3f", ($14 + $15) / t }' "/proc/$1/stat"; }
# CPU seconds its live threads have run, to the nanosecond (the scheduler's own count): for spans
# of a few seconds, where 10 ms steps would be most of the figure.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.6f", s / 1e9 }'; }
# Each live thread of the processes given: "pid tid name runtime-ns times-scheduled".
thread_stats() {
    local pid task
    for pid in "$@"; do
        for task in /proc/"$pid"/task/*; do
            [ -r "$task/schedstat" ] || continue
            printf '%s %s %s %s\n' "$pid" "${task##*/}" "$(tr ' ' '_' <"$task/comm" 2>/dev/null)" \
                "$(awk '{ print $1, $3 }' "$task/schedstat" 2>/dev/null)"
        done
    done
}
rss() { awk '/^VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }
# Microseconds since the epoch, for waits that start from a process's launch.
now_us() { date +%s%6N; }
sleep_until_us() { # deadline
    local left=$(( $1 - $(now_us) ))
    [ "$left" -gt 0 ] && sleep "$(awk -v u="$left" 'BEGIN { printf "%.3f", u / 1e6 }')"
    return 0
}

# Starts the capture and the two parec (session id $1); sets capture, mic, monitor, launched.
start_all() {
    launched=$(now_us)
    # Its event lines go where the parec's audio goes: the cost of storing them is not the
    # capture's (the chunk files it must write are counted below).
    "$tool" capture --session-id "$1" --data-dir "$work/data" <"$work/commands" >/dev/null 2>"$work/capture.log" &
    capture=$!
    pids+=($capture)
    parec --device=realmic --rate=24000 --channels=1 --format=float32le >/dev/null &
    mic=$!
    pids+=($mic)
    parec --device=spk.monitor --rate=44100 --channels=2 --format=s16le >/dev/null &
    monitor=$!
    pids+=($monitor)
}
stop_all() {
    kill -TERM "$capture"
    wait "$capture" && status=0 || status=$?
    kill "$mic" "$monitor" 2>/dev/null || true
    wait "$mic" "$monitor" 2>/dev/null || true
    echo "capture: exit $status, $(find "$work/data" -name '*.raw' | wc -l) chunk files," \
         "$(du -sh "$work/data" | cut -f1) written"
    rm -rf "$work/data"
}
alive() {
    for pid in "$capture" "$mic" "$monitor"; do
        kill -0 "$pid" 2>/dev/null || { echo "a process ended early (capture log: $(tail -n 3 "$work/capture.log"))" >&2; exit 1; }
    done
}

if [ "$runs" -gt 0 ]; then
    warm=5
    [ "$seconds" -gt "$warm" ] || { echo "--seconds must be over $warm" >&2; exit 2; }
    printf '%-4s %14s %14s %8s %14s %14s %8s\n' run "capture s/min" "parec s/min" ratio "capture steady" "parec steady" ratio
    results=$work/results
    : >"$results"
    for run in $(seq 1 "$runs"); do
        start_all "bench$run"
        sleep_until_us $(( launched + warm * 1000000 ))
        alive
        [ "$threads" = 1 ] && thread_stats "$capture" "$mic" "$monitor" >"$work/threads0"
        c0=$(cpu_ns "$capture") p0=$(awk -v a="$(cpu_ns "$mic")" -v b="$(cpu_ns "$monitor")" 'BEGIN { print a + b }')
        sleep_until_us $(( launched + seconds * 1000000 ))
        alive
        c1=$(cpu_ns "$capture") p1=$(awk -v a="$(cpu_ns "$mic")" -v b="$(cpu_ns "$monitor")" 'BEGIN { print a + b }')
        [ "$threads" = 1 ] && thread_stats "$capture" "$mic" "$monitor" >"$work/threads1"
        cl=$(cpu "$capture") pl=$(awk -v a="$(cpu "$mic")" -v b="$(cpu "$monitor")" 'BEGIN { print a + b }')
        awk -v run="$run" -v s="$seconds" -v w="$warm" -v c0="$c0" -v c1="$c1" -v p0="$p0" -v p1="$p1" \
            -v cl="$cl" -v pl="$pl" 'BEGIN {
            m = s / 60; sm = (s - w) / 60
            printf "%-4s %14.3f %14.3f %8.2f %14.3f %14.3f %8.2f\n", run, cl / m, pl / m, cl / pl,
                   (c1 - c0) / sm, (p1 - p0) / sm, (c1 - c0) / (p1 - p0)
        }' | tee -a "$results"
        if [ "$threads" = 1 ]; then
            awk -v cap="$capture" -v mic="$mic" -v mon="$monitor" -v span=$((seconds - warm)) '
                NR == FNR { ns[$2] = $4; n[$2] = $5; next }
                ($2 in ns) {
                    who = $1 == cap ? "capture" : $1 == mic ? "parec mic" : "parec monitor"
                    printf "     %-14s %-16s %8.1f ms %6d wake-ups (%d s)\n", who, $3, ($4 - ns[$2]) / 1e6, $5 - n[$2], span
                }' "$work/threads0" "$work/threads1"
        fi
        stop_all >/dev/null
    done
    sort -n -k1 "$results" | awk '
        { for (i = 2; i <= 7; ++i) v[i, NR] = $i }
        END {
            printf "%-4s", "med"
            for (i = 2; i <= 7; ++i) {
                n = 0
                for (r = 1; r <= NR; ++r) a[++n] = v[i, r]
                for (x = 1; x <= n; ++x) for (y = x + 1; y <= n; ++y) if (a[y] < a[x]) { t = a[x]; a[x] = a[y]; a[y] = t }
                med = n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
                fmt = (i == 4 || i == 7) ? " %8.2f" : " %14.3f"
                printf fmt, med
            }
            printf "\n"
        }'
    exit 0
fi

start_all bench
printf '%-8s %-26s %12s %10s\n' minutes process "cpu s/min" "rss MiB"
for minutes in "${checkpoints[@]}"; do
    sleep_until_us $(( launched + minutes * 60000000 ))
    alive
    for entry in "mirel-host capture:$capture" "parec microphone:$mic" "parec output monitor:$monitor"; do
        name=${entry%%:*} pid=${entry##*:}
        printf '%-8s %-26s %12s %10s\n' "$minutes" "$name" \
            "$(awk -v c="$(cpu "$pid")" -v m="$minutes" 'BEGIN { printf "%.3f", c / m }')" "$(rss "$pid")"
    done
    awk -v c="$(cpu "$capture")" -v a="$(cpu "$mic")" -v b="$(cpu "$monitor")" -v m="$minutes" \
        'BEGIN { printf "%-8s %-26s %12.2f\n", m, "ratio (capture / parec)", c / (a + b) }'
done
stop_all
