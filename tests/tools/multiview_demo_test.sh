#!/usr/bin/env bash
# Starts two test sources and the demo over them in a private registry folder, then receives
# the published multiview: it must be listed and deliver frames with the first source's audio.
# Every step waits for what it needs, however long a sanitizer build on a busy machine takes;
# the limits given to the sink only end a hang (the test's own time-out stands above them).
set -euo pipefail
testsrc=$1 sink=$2 demo=$3
readonly kHangLimit=120

export NDI_LAYER_DIR=$(mktemp -d)
work=$(mktemp -d)
pids=()
cleanup() { kill "${pids[@]}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$NDI_LAYER_DIR" "$work"; }
trap cleanup EXIT

# Small pictures: the demo scales them into its cells anyway, and the test is about the output.
"$testsrc" -n "A" -n "B" --width 320 --height 180 --pattern solid --fps 25 --audio >"$work/sources" &
pids+=($!)
# The source prints "ready <full name>" for each name once both are published.
until [ "$(grep -c '^ready ' "$work/sources")" = 2 ]; do
  kill -0 "${pids[0]}" 2>/dev/null || { echo "the test source ended before it was ready"; exit 1; }
  sleep 0.1
done
source_a=$(grep -m1 '^ready .* (A)$' "$work/sources")
source_a=${source_a#ready }
host=${source_a% (A)}

# The demo runs until the clean-up stops it.
"$demo" -s "$host (A)" -s "$host (B)" -n "Demo" >/dev/null &
pids+=($!)
"$sink" --list --wait "$kHangLimit" --expect "$host (Demo)" >/dev/null
# The composed picture carries no frame numbers: the report must not count it as out of order.
report=$("$sink" -s "$host (Demo)" -f 10 --audio-chunks 5 -t "$kHangLimit")
echo "$report"
grep -q 'video: .*, [0-9]* without frame numbers, mismatches 0$' <<<"$report"
if grep -q 'out of order' <<<"$report"; then
  echo "the composed picture was checked for frame numbers"
  exit 1
fi
# A test source's pictures carry theirs, and they rise.
report=$("$sink" -s "$host (A)" -f 5 --check-numbers -t "$kHangLimit")
echo "$report"
grep -q 'out of order 0, unnumbered 0, mismatches 0$' <<<"$report"
