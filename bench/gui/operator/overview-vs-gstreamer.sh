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
# - gst-launch-1.0 showing six 1920 x 1080 I420 test sources at 30 frames a second tiled at
#   640 x 360 in one 1920 x 1080 window (videotestsrc -> compositor -> ximagesink). The format is
#   set: left to negotiate, the compositor picks 64 bits a pixel and shows a few frames a second.
# A preloaded library (FrameCounter.c) counts the frames each shows: the multiviewer's buffer
# swaps, GStreamer's pictures put into its window. For the multiviewer the script reports the
# frames it showed per second and the CPU time of its GUI thread and of the GL driver's
# rasteriser threads per shown frame, and the whole process's CPU per second; for GStreamer the
# frames shown per second and the whole process's CPU per shown frame; then each multiviewer's
# GUI CPU per frame as a multiple of GStreamer's. The GStreamer tools come from Debian and are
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

cc -shared -fPIC -O2 -o "$work/framecounter.so" bench/gui/operator/FrameCounter.c -ldl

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

# One sample of a running program: its frame counter, the CPU clock ticks of its GUI (the main
# thread and the GL driver's rasteriser threads) and of all its threads, and the wall clock in
# nanoseconds. Read in one pass (the threads' stat lines through one awk), so that the counts
# belong to the same moment on a loaded machine too.
sample() {
  local pid=$1 counter=$2 frames now
  frames=$(od -An -tu8 "$counter" | tr -d ' ')
  now=$(date +%s%N)
  # A thread's stat line: id (name) state ... with user and system time the 14th and 15th
  # fields; the name may hold spaces and parentheses, so the fields are counted after its last
  # ") ".
  cat /proc/"$pid"/task/*/stat 2>/dev/null | awk -v pid="$pid" -v frames="${frames:-0}" -v now="$now" '
    { rest = $0; while ((i = index(rest, ") ")) > 0) rest = substr(rest, i + 2)
      name = substr($0, index($0, "(") + 1); split(rest, f, " "); t = f[12] + f[13]
      all += t; if ($1 == pid || name ~ /^llvmpipe/) gui += t }
    END { printf "%d %d %d %s\n", frames, gui, all, now }'
}

# Frames, GUI and process CPU of a running program over the given seconds after the warm-up,
# printed as one line with the label: the GUI's CPU per frame is the program's whole CPU per
# frame unless gui is given.
measure() {
  local label=$1 pid=$2 counter=$3 kind=$4 first second
  sleep "$warmup"
  first=$(sample "$pid" "$counter")
  sleep "$seconds"
  second=$(sample "$pid" "$counter")
  echo "$first $second" | awk -v l="$label" -v kind="$kind" -v hz="$hz" '
    { f = $5 - $1; g = $6 - $2; a = $7 - $3; s = ($8 - $4) / 1e9
      if (kind != "gui") g = a
      printf "%-10s frames/s %6.1f   %s CPU/frame %6.1f ms   process CPU %5.2f cores\n", l, f / s,
             kind == "gui" ? "GUI" : "all", f ? g * 1000 / hz / f : 0, a / hz / s }' | tee "$work/result-$label"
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
  MV_SWAP_COUNTER_FILE=$counter LD_PRELOAD=$work/framecounter.so "$build/src/multiviewer" >/dev/null 2>&1 &
  local pid=$!
  pids+=("$pid")
  measure "$label" "$pid" "$counter" gui
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

run_gstreamer() {
  local tiles="" sources="" i x y
  for i in 0 1 2 3 4 5; do
    x=$((i % 3 * 640)); y=$((i / 3 * 360))
    tiles+=" sink_$i::xpos=$x sink_$i::ypos=$y sink_$i::width=640 sink_$i::height=360"
    sources+=" videotestsrc is-live=true ! video/x-raw,format=I420,width=1920,height=1080,framerate=30/1 ! mix.sink_$i"
  done
  local counter=$work/puts-gstreamer
  : >"$counter"
  # shellcheck disable=SC2086
  MV_PUT_IMAGE_COUNTER_FILE=$counter LD_PRELOAD=$work/framecounter.so \
    gst-launch-1.0 compositor name=mix background=black $tiles ! video/x-raw,width=1920,height=1080 ! \
    videoconvert ! ximagesink sync=true $sources >"$work/gst.log" 2>&1 &
  local pid=$!
  pids+=("$pid")
  measure gstreamer "$pid" "$counter" all
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

for round in $(seq 1 "$rounds"); do
  echo "round $round"
  [ -n "$before" ] && run_multiviewer before "$before"
  run_multiviewer after "$after"
  run_gstreamer
  for label in before after; do
    [ -f "$work/result-$label" ] || continue
    # The milliseconds per frame are the field after "CPU/frame".
    awk -v l="$label" 'FNR == 1 { for (i = 1; i < NF; ++i) if ($i == "CPU/frame") v[FILENAME] = $(i + 1) }
      END { for (f in v) if (f ~ /gstreamer$/) theirs = v[f]; else ours = v[f];
            printf "%-10s GUI CPU per frame %.2fx GStreamer'"'"'s\n", l, (theirs > 0 ? ours / theirs : 0) }' \
      "$work/result-$label" "$work/result-gstreamer"
    rm -f "$work/result-$label"
  done
done
