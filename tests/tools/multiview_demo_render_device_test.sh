#!/usr/bin/env bash
# The demo with --render-device 1 over a test source: on an (emulated) CUDA device it composes
# on the GPU; without one it warns, composes on the CPU and runs on. Either way the published
# multiview delivers 1080p frames, and the demo ends cleanly when asked to.
set -euo pipefail
testsrc=$1 sink=$2 demo=$3

# Each step waits for what it needs, however long a sanitizer build on a busy machine takes; the
# limits given to the sink only end a hang (the test's own time-out stands above them).
readonly kHangLimit=120

export NDI_LAYER_DIR=$(mktemp -d)
log=$(mktemp)
sources=$(mktemp)
pids=()
cleanup() { kill "${pids[@]}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$NDI_LAYER_DIR" "$log" "$sources"; }
trap cleanup EXIT

"$testsrc" -n "A" --width 320 --height 180 --pattern solid --fps 10 >"$sources" &
pids+=($!)
# The source prints "ready <full name>" once it is published.
until grep -q '^ready ' "$sources"; do
  kill -0 "${pids[0]}" 2>/dev/null || { echo "the test source ended before it was ready"; exit 1; }
  sleep 0.1
done
source_a=$(grep -m1 '^ready ' "$sources")
source_a=${source_a#ready }
host=${source_a% (A)}

# devices: the emulated device table (empty: no device); expected: the device that composes.
run() {
  local devices=$1 expected=$2 name="Demo $2"
  MV_CUEMU_DEVICES=$devices "$demo" -s "$source_a" -n "$name" --render-device 1 --seconds 300 >"$log" 2>&1 &
  local demo_pid=$!
  pids+=("$demo_pid")
  "$sink" --list --wait "$kHangLimit" --expect "$host ($name)" >/dev/null
  local received
  received=$("$sink" -s "$host ($name)" -f 3 -t "$kHangLimit")
  echo "$received"
  grep -q "3 frames 1920x1080 UYVY" <<<"$received"
  kill -TERM "$demo_pid"
  wait "$demo_pid"
  grep -q "composing \"$name\" (layout 5, NDI output on) on the $expected" "$log"
}

run "7.5:40:1500000" GPU
grep -q "MW GPU (Demo GPU) running." "$log"

run "" CPU
grep -q "WARNING .*Render device 1 needs CUDA, which did not start; composing on the CPU" "$log"
