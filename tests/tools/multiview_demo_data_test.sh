#!/usr/bin/env bash
# The demo finds its assets beside its own executable, whatever the working folder; without
# them it reports the missing overlay font once and composes on.
set -euo pipefail
demo=$1

export NDI_LAYER_DIR=$(mktemp -d)
elsewhere=$(mktemp -d)
alone=$(mktemp -d)
trap 'rm -rf "$NDI_LAYER_DIR" "$elsewhere" "$alone"' EXIT

run_demo() { "$1" -s "NOWHERE (A)" -s "NOWHERE (B)" -n "Data test" --seconds 2 2>&1; }

output=$(cd "$elsewhere" && run_demo "$demo")
if grep -q "Overlay font\|Failed to load font" <<<"$output"; then
  echo "font not found from another working folder:"; echo "$output"; exit 1
fi

cp "$demo" "$alone/"
output=$(cd "$alone" && run_demo "$alone/$(basename "$demo")")
errors=$(grep -c "Overlay font gui/font/Lato-Bold.ttf is in neither" <<<"$output" || true)
labels=$(grep -c "Failed to load font" <<<"$output" || true)
if [ "$errors" != 1 ] || [ "$labels" != 0 ]; then
  echo "expected one missing-font error and no label errors, got $errors and $labels:"; echo "$output"; exit 1
fi
echo "ok"
