#!/usr/bin/env bash
# Runs every benchmark against its baseline, alternately, and prints one table.
# Called by scripts/bench inside a throwaway test session (scratch HOME, private D-Bus,
# unlocked keyring): bench/run.sh <build folder>. Exits 1 when a figure misses its budget.
set -euo pipefail
build=$(cd "$1" && pwd)
runs=${BENCH_RUNS:-5}
# BENCH_ONLY="start download": only these groups (start, mapped, download, lag, probe, api,
# scroll, image, batch).
only=${BENCH_ONLY:-start mapped download lag probe api scroll image batch}
want() { [[ " $only " == *" $1 "* ]]; }
# The window-mapped row alternates 7 runs of each unless told otherwise.
map_runs=${BENCH_MAP_RUNS:-$((runs > 7 ? runs : 7))}
root=$(cd "$(dirname "$0")/.." && pwd)

work=$(mktemp -d -p "$build" bench-run.XXXXXX)
chmod 755 "$work" # nginx workers may run as another user
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

say() { echo "bench: $*" >&2; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The value of `name=` in a line of name=value pairs.
field() { tr ' ' '\n' | sed -n "s/^$1=//p"; }
port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# --- The media server: nginx on loopback, serving a 1 GiB body with and without ranges.
if want download || want lag || want probe; then
    mkdir -p "$work/www/norange" "$work/nginx" "$work/save"
    say "writing the 1 GiB body"
    head -c 1073741824 /dev/urandom >"$work/www/big.bin"
    ln "$work/www/big.bin" "$work/www/norange/big.bin"
    head -c 65536 /dev/urandom >"$work/www/small.bin"
    media_port=$((20000 + RANDOM % 20000))
    while port_in_use "$media_port"; do media_port=$((media_port + 1)); done
    cat >"$work/nginx/nginx.conf" <<EOF
daemon off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 64; }
http {
    access_log off;
    sendfile on;
    default_type application/octet-stream;
    client_body_temp_path $work/nginx;
    proxy_temp_path $work/nginx;
    fastcgi_temp_path $work/nginx;
    uwsgi_temp_path $work/nginx;
    scgi_temp_path $work/nginx;
    server {
        listen 127.0.0.1:$media_port;
        root $work/www;
        # A line that ignores Range and always sends the whole body.
        location /norange/ { max_ranges 0; }
    }
}
EOF
    nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" &
    pids+=($!)
    media="http://127.0.0.1:$media_port"
    for _ in $(seq 50); do port_in_use "$media_port" && break; sleep 0.1; done
    port_in_use "$media_port" || { say "nginx did not start"; cat "$work/nginx/error.log" >&2; exit 2; }
fi

# --- The local service on the address the benchmark build was compiled with.
if port_in_use 18086; then
    say "127.0.0.1:18086 is taken (a running veldo-sim or client?); stop it and run again"
    exit 2
fi
"$build/sim/veldo-sim" --port 18086 --test-mode >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do port_in_use 18086 && break; sleep 0.1; done

# --- An X server for the start-up rows: a real window system, as on a desktop. It keeps
# running between clients (-noreset): a reset after each program would refuse the next one.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(cat "$work/display")"

client="$build/bench/bench-start-client"
bare="$build/bench/bench-start-bare"
download="$build/bench/bench-download"
mapped="$build/bench/bench-window-mapped"

# The start-up time of one process in ms, measured by hyperfine.
startup_ms() {
    DISPLAY=$display QT_QPA_PLATFORM=xcb hyperfine -N --runs 1 --style none \
        --export-csv "$work/hf.csv" "$1" >/dev/null 2>&1
    awk -F, 'NR == 2 { printf "%.1f\n", $2 * 1000 }' "$work/hf.csv"
}
# The time from one process's start until its window is mapped, in ms, as an X client sees it.
mapped_ms() {
    DISPLAY=$display QT_QPA_PLATFORM=xcb "$mapped" "$1" | field mapped_ms
}
resident_mb() {
    DISPLAY=$display QT_QPA_PLATFORM=xcb BENCH_AFTER_FRAME=memory "$1" |
        awk '{ printf "%.1f\n", $1 / 1024 }'
}

if want start; then
    say "start-up and memory ($runs alternating runs each)"
    startup_ms "$client" >/dev/null # the first run signs in as a guest and fills the caches
    startup_ms "$bare" >/dev/null
    for _ in $(seq "$runs"); do
        startup_ms "$client" >>"$work/start.ours"
        startup_ms "$bare" >>"$work/start.base"
    done
    for _ in $(seq "$runs"); do
        resident_mb "$client" >>"$work/mem.ours"
        resident_mb "$bare" >>"$work/mem.base"
    done
fi

if want mapped; then
    say "start-up to the window mapped ($map_runs alternating runs each)"
    mapped_ms "$client" >/dev/null
    mapped_ms "$bare" >/dev/null
    for _ in $(seq "$map_runs"); do
        mapped_ms "$client" >>"$work/map.ours"
        mapped_ms "$bare" >>"$work/map.base"
    done
fi

if want download; then
    say "download of 1 GiB against curl ($runs alternating runs each)"
    for _ in $(seq "$runs"); do
        line=$("$download" save "$media/big.bin" "$work/save" "$media/small.bin")
        field mbps <<<"$line" >>"$work/dl.ours"
        field growth_mib <<<"$line" >>"$work/dlmem.ours"
        curl -s -o "$work/save/curl.bin" -w '%{speed_download}\n' "$media/big.bin" |
            awk '{ printf "%.1f\n", $1 / 1e6 }' >>"$work/dl.base"
        rm -f "$work/save/curl.bin"
    done
fi

if want lag; then
    say "event-loop lag during the save, against the same timer without it"
    for _ in $(seq "$runs"); do
        line=$(QT_QPA_PLATFORM=offscreen "$download" lag "$media/big.bin" "$work/save" \
            "$media/small.bin" 2>/dev/null)
        field p99_ms <<<"$line" >>"$work/lag99.ours"
        field max_ms <<<"$line" >>"$work/lagmax.ours"
        line=$(QT_QPA_PLATFORM=offscreen "$download" idle 2 2>/dev/null)
        field p99_ms <<<"$line" >>"$work/lag99.base"
        field max_ms <<<"$line" >>"$work/lagmax.base"
    done
fi

if want probe; then
    say "line probe against a line that ignores Range"
    for _ in $(seq "$runs"); do
        "$download" probe "$media/norange/big.bin" "$media/small.bin" | field ms >>"$work/probe.ours"
    done
fi

if want api; then
    say "API round trips (alternating rounds inside one run)"
    line=$("$build/bench/bench-api" 2>>"$work/service.log")
    field ours <<<"$line" >"$work/api.ours"
    field base <<<"$line" >"$work/api.base"
fi

if want scroll; then
    say "history scrolling (alternating rounds inside one run)"
    line=$(QT_QPA_PLATFORM=offscreen "$build/bench/bench-history-scroll" 2>>"$work/service.log")
    field ours_p99_ms <<<"$line" >"$work/scroll.ours"
    field base_p99_ms <<<"$line" >"$work/scroll.base"
fi

if want image; then
    say "image cache: 50 covers into the history page ($runs alternating runs each)"
    for _ in $(seq "$runs"); do
        line=$(QT_QPA_PLATFORM=offscreen "$build/bench/bench-image-cache" ours 2>>"$work/service.log")
        field ms <<<"$line" >>"$work/image.ours"
        field growth_mb <<<"$line" >>"$work/imagemem.ours"
        line=$(QT_QPA_PLATFORM=offscreen "$build/bench/bench-image-cache" base 2>>"$work/service.log")
        field ms <<<"$line" >>"$work/image.base"
        field growth_mb <<<"$line" >>"$work/imagemem.base"
    done
fi

if want batch; then
    say "batch of 50 share texts against single parses ($runs alternating runs each)"
    for _ in $(seq "$runs"); do
        line=$(QT_QPA_PLATFORM=offscreen "$build/bench/bench-batch" ours 2>>"$work/service.log")
        field ms_per_entry <<<"$line" >>"$work/batch.ours"
        field growth_mb <<<"$line" >>"$work/batchmem.ours"
        line=$(QT_QPA_PLATFORM=offscreen "$build/bench/bench-batch" base 2>>"$work/service.log")
        field ms_per_entry <<<"$line" >>"$work/batch.base"
        field growth_mb <<<"$line" >>"$work/batchmem.base"
    done
fi

m() { [ -s "$work/$1" ] && median <"$work/$1" || echo nan; }

# figure | unit | ours | baseline | direction | budget: ratio, absolute | goal: ratio, absolute
# direction: "lower" (ours at most the bound) or "higher" (at least); "-" where none applies.
# Only the groups that ran have rows.
row() { if want "$1"; then echo "$2"; fi; }
{
    row start "start-up to first frame|ms|$(m start.ours)|$(m start.base)|lower|1.5|-|1.2|-"
    row mapped "start-up to window mapped|ms|$(m map.ours)|$(m map.base)|lower|1.5|-|1.2|-"
    row start "memory 2 s after show|MB|$(m mem.ours)|$(m mem.base)|lower|2.0|-|1.5|-"
    row download "download 1 GiB vs curl -o|MB/s|$(m dl.ours)|$(m dl.base)|higher|0.9|-|0.97|-"
    row download "download memory growth|MB|$(m dlmem.ours)|-|lower|-|32|-|16"
    row lag "lag during save, p99|ms|$(m lag99.ours)|$(m lag99.base)|lower|-|16|-|8"
    row lag "lag during save, max|ms|$(m lagmax.ours)|$(m lagmax.base)|lower|-|50|-|16"
    row probe "line probe, no Range, 1 GiB|ms|$(m probe.ours)|-|lower|-|100|-|20"
    row api "API round trip, 500 parse|calls/s|$(m api.ours)|$(m api.base)|higher|0.8|-|0.95|-"
    row scroll "history scroll, p99/frame|ms|$(m scroll.ours)|$(m scroll.base)|lower|2.0|16|-|8"
    row image "image cache, 50 covers shown|ms|$(m image.ours)|$(m image.base)|lower|6.0|-|3.0|-"
    row image "image cache, memory growth|MB|$(m imagemem.ours)|$(m imagemem.base)|lower|1.5|-|1.2|-"
    row batch "batch of 50, time per entry|ms|$(m batch.ours)|$(m batch.base)|lower|-|50|-|16"
    row batch "batch of 50, memory growth|MB|$(m batchmem.ours)|$(m batchmem.base)|lower|-|96|-|32"
} >"$work/rows"

"$root/bench/table.awk" "$work/rows"
