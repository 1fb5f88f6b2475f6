#!/usr/bin/env bash
# The demo with --render-device 1 over a test source: on an (emulated) CUDA device it composes
# on the GPU; without one it warns, composes on the CPU and runs on. Either way the published
# multiview delivers 1080p frames, and the demo ends cleanly when asked to.
set -euo pipefail
testsrc=$1 sink=$2 demo=$3

export NDI_LAYER_DIR=$(mktemp -d)
log=$(mktemp)
pids=()
cleanup() { kill "${pids[@]}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$NDI_LAYER_DIR" "$log"; }
trap cleanup EXIT

"$testsrc" -n "A" --width 320 --height 180 --pattern solid --fps 10 >/dev/null &
pids+=($!)
source_a=$("$sink" --list --wait 5 | grep -m1 ' (A)$')
host=${source_a% (A)}

# devices: the emulated device table (empty: no device); expected: the device that composes.
run() {
  local devices=$1 expected=$2 name="Demo $2"
  MV_CUEMU_DEVICES=$devices "$demo" -s "$source_a" -n "$name" --render-device 1 --seconds 120 >"$log" 2>&1 &
  local demo_pid=$!
  "$sink" --list --wait 30 --expect "$host ($name)" >/dev/null
  local received
  received=$("$sink" -s "$host ($name)" -f 3 -t 90)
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
