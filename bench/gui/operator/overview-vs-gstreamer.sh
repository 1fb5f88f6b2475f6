#!/usr/bin/env bash
# What the GUI costs as an operator runs it, beside GStreamer tiling the same number of pictures.
#
#   bench/gui/operator/overview-vs-gstreamer.sh [--before BUILD] [--after BUILD] [--seconds N] [--rounds N]
#
# On a private Xvfb screen of 1920 x 1080, with sixteen test sources (tools/ndi-testsrc, 640 x 360
# at 30 frames a second) on a private registry, it runs in turn, each for N seconds (default 60)
# after a warm-up, R rounds (default 1):
# - the multiviewer of each build tree given (BUILD/src/multiviewer; --after defaults to
#   build/release, --before is optional) with six 4 x 4 multiviews at 1080p30 of the sixteen
#   sources and the overview in front;
# - gst-launch-1.0 showing six 1920 x 1080 test sources at 30 frames a second tiled at 640 x 360
#   in one 1920 x 1080 window (videotestsrc -> compositor -> ximagesink), its frames counted by an
#   identity element before the sink.
# For the multiviewer it reports the frames it showed per second (its buffer swaps, counted by a
# preloaded library) and the CPU time of its GUI thread and of the GL driver's rasteriser threads
# per shown frame, and the whole process's CPU per second; for GStreamer the frames shown per
# second and the whole process's CPU per shown frame. The GStreamer tools come from Debian and are
# installed here when missing (the tests never need them).
set -euo pipefail
cd "$(dirname "$0")/../../.."
before=""
after=build/release
seconds=60
rounds=1
warmup=15
while [ $# -gt 0 ]; do
  case "$1" in
    --before) before=$2; shift 2 ;;
    --after) after=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    *) echo "usage: $0 [--before BUILD] [--after BUILD] [--seconds N] [--rounds N]" >&2; exit 2 ;;
  esac
done

if ! command -v gst-launch-1.0 >/dev/null || ! gst-inspect-1.0 compositor >/dev/null 2>&1 ||
  ! gst-inspect-1.0 ximagesink >/dev/null 2>&1; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-x
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cc -shared -fPIC -O2 -o "$work/swapcounter.so" bench/gui/operator/SwapCounter.c -ldl

display=:$((200 + RANDOM % 500))
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
sleep 2

export NDI_LAYER_DIR=$work/registry
mkdir -p "$NDI_LAYER_DIR"
chmod 700 "$NDI_LAYER_DIR"
names=()
for i in $(seq 1 16); do names+=(-n "SRC $i"); done
"$after/tools/ndi-testsrc/ndi-testsrc" "${names[@]}" --width 640 --height 360 --fps 30 --pattern moving \
  >/dev/null 2>&1 &
pids+=($!)
host=$(hostname | tr '[:lower:]' '[:upper:]')
hz=$(getconf CLK_TCK)

# CPU clock ticks of the process's threads: all of them, or (gui) the main thread and the GL
# driver's rasteriser threads.
ticks() {
  local pid=$1 which=$2 total=0 task name fields
  for task in /proc/"$pid"/task/*; do
    name=$(cat "$task/comm" 2>/dev/null) || continue
    if [ "$which" = gui ] && [ "${task##*/}" != "$pid" ] && [[ "$name" != llvmpipe* ]]; then continue; fi
    fields=$(sed 's/.*) //' "$task/stat" 2>/dev/null) || continue
    set -- $fields
    total=$((total + ${12} + ${13}))
  done
  echo "$total"
}

settings() {
  local cells="" i slot
  for i in $(seq 1 16); do
    cells+="${cells:+,}{\"SourceName\":\"$host (SRC $i)\",\"ShowAudioMeter\":true,\"ShowSourceName\":true,\"ShowTallyIndicator\":true}"
  done
  printf '{"FullScreen":false,"RenderDevice":0,"Window":{"Left":0,"Top":0,"Right":1920,"Bottom":1080},"Vevizerors":['
  for slot in 1 2 3 4 5 6; do
    printf '%s{"Layout":4,"Name":"studio %s","NdiOutput":false,"NdiMode":0,"VevizerorResolution":13,"Sources":[%s]}' \
      "$([ "$slot" = 1 ] || echo ,)" "$slot" "$cells"
  done
  printf ']}'
}

run_multiviewer() {
  local label=$1 build=$2
  export XDG_DATA_HOME=$work/home-$label
  mkdir -p "$XDG_DATA_HOME/Quorvex Vevizeror"
  settings >"$XDG_DATA_HOME/Quorvex Vevizeror/settings.json"
  local counter=$work/swaps-$label
  : >"$counter"
  MV_SWAP_COUNTER_FILE=$counter LD_PRELOAD=$work/swapcounter.so "$build/src/multiviewer" >/dev/null 2>&1 &
  local pid=$!
  pids+=("$pid")
  sleep "$warmup"
  local swaps0 gui0 all0 swaps1 gui1 all1
  swaps0=$(od -An -tu8 "$counter" | tr -d ' ')
  gui0=$(ticks "$pid" gui)
  all0=$(ticks "$pid" all)
  sleep "$seconds"
  swaps1=$(od -An -tu8 "$counter" | tr -d ' ')
  gui1=$(ticks "$pid" gui)
  all1=$(ticks "$pid" all)
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  awk -v l="$label" -v f=$((swaps1 - swaps0)) -v g=$((gui1 - gui0)) -v a=$((all1 - all0)) -v s="$seconds" -v hz="$hz" \
    'BEGIN { printf "%-10s frames/s %6.1f   GUI CPU/frame %6.1f ms   process CPU %5.2f cores\n", l, f / s,
             f ? g * 1000 / hz / f : 0, a / hz / s }'
}

run_gstreamer() {
  local tiles="" sources="" i x y
  for i in 0 1 2 3 4 5; do
    x=$((i % 3 * 640)); y=$((i / 3 * 360))
    tiles+=" sink_$i::xpos=$x sink_$i::ypos=$y sink_$i::width=640 sink_$i::height=360"
    sources+=" videotestsrc is-live=true ! video/x-raw,width=1920,height=1080,framerate=30/1 ! mix.sink_$i"
  done
  # shellcheck disable=SC2086
  gst-launch-1.0 -v compositor name=mix background=black $tiles ! video/x-raw,width=1920,height=1080 ! \
    videoconvert ! identity name=shown silent=false ! ximagesink sync=true $sources \
    >"$work/gst.log" 2>&1 &
  local pid=$!
  pids+=("$pid")
  sleep "$warmup"
  # The identity element reports every frame it passes on to the window.
  rendered() { grep -c 'shown: last-message = chain' "$work/gst.log" || true; }
  local frames0 all0 frames1 all1
  frames0=$(rendered)
  all0=$(ticks "$pid" all)
  sleep "$seconds"
  frames1=$(rendered)
  all1=$(ticks "$pid" all)
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  awk -v f=$((frames1 - frames0)) -v a=$((all1 - all0)) -v s="$seconds" -v hz="$hz" \
    'BEGIN { printf "%-10s frames/s %6.1f   CPU/frame %6.1f ms       process CPU %5.2f cores\n", "gstreamer", f / s,
             f ? a * 1000 / hz / f : 0, a / hz / s }'
}

for round in $(seq 1 "$rounds"); do
  echo "round $round"
  [ -n "$before" ] && run_multiviewer before "$before"
  run_multiviewer after "$after"
  run_gstreamer
done
