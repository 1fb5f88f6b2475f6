#!/usr/bin/env bash
# Starts two test sources and the demo over them in a private registry folder, then receives
# the published multiview: it must be listed and deliver frames with the first source's audio.
set -euo pipefail
testsrc=$1 sink=$2 demo=$3

export NDI_LAYER_DIR=$(mktemp -d)
pids=()
cleanup() { kill "${pids[@]}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$NDI_LAYER_DIR"; }
trap cleanup EXIT

"$testsrc" -n "A" -n "B" --pattern solid --fps 25 --audio >/dev/null &
pids+=($!)
sources=$("$sink" --list --wait 3)
source_a=$(grep -m1 ' (A)$' <<<"$sources")
host=${source_a% (A)}

"$demo" -s "$host (A)" -s "$host (B)" -n "Demo" --seconds 60 >/dev/null &
pids+=($!)
"$sink" --list --wait 20 --expect "$host (Demo)" >/dev/null
"$sink" -s "$host (Demo)" -f 10 --audio-chunks 5 -t 30
