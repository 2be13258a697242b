#!/bin/sh
# Runs `kiln view` under the virtual X server that xvfb-run started for it: a scripted run saves an
# upright screenshot of the sphere on its background; a live run follows the graph file as it is
# saved (a broken save is reported and the viewer plays on), and closes cleanly on SIGTERM.
# Arguments: the kiln program, the examples folder, a scratch folder, oiiotool (or "").
set -u
kiln=$1 examples=$2 work=$3 oiiotool=${4:-}
fail() { echo "FAIL: $*"; for f in "$work"/out* "$work"/err*; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; }; done; exit 1; }
rm -rf "$work" && mkdir -p "$work" || exit 1

"$kiln" view "$examples/corners.kiln" --mesh sphere --size 320x240 --frames 6 --screenshot "$work/view.png" \
  > "$work/out-shot" 2> "$work/err-shot" || fail "kiln view exited with $?"
grep -q "^loaded " "$work/out-shot" || fail "the graph was not loaded"
[ -f "$work/view.png" ] || fail "no screenshot"
# The PNG signature, then the IHDR chunk: width and height as big-endian 32-bit numbers.
header=$(od -An -tx1 -N24 "$work/view.png" | tr -d ' \n')
[ "$header" = "89504e470d0a1a0a0000000d49484452000001400000""00f0" ] || fail "not a 320 x 240 PNG: $header"
if [ -n "$oiiotool" ]; then
  mean() { "$oiiotool" "$work/view.png" --cut "$1" --printstats | sed -n 's/.*Stats Avg: \([0-9.]*\) \([0-9.]*\) \([0-9.]*\).*/\1 \2 \3/p'; }
  corner=$(mean 20x20+0+0) centre=$(mean 20x20+150+110)
  [ -n "$corner" ] && [ -n "$centre" ] || fail "cannot read the screenshot's colours"
  echo "corner $corner, centre $centre"
  echo "$corner $centre" | awk '{ d = ($4 - $1) ^ 2 + ($5 - $2) ^ 2 + ($6 - $3) ^ 2; exit !(d > 0.01) }' ||
    fail "the centre looks like the background"
fi

# Saves are made as editors make them: a new file renamed over the old one.
save() { cp "$1" "$work/next.kiln" && mv "$work/next.kiln" "$work/live.kiln"; }
count() { grep -c "$2" "$1" 2>/dev/null || true; }
wait_for() {  # file, pattern, count: up to 30 seconds, for slow or loaded machines
  i=0
  while [ "$(count "$1" "$2")" -lt "$3" ]; do
    i=$((i + 1)); [ $i -gt 300 ] && return 1; sleep 0.1
  done
}
save "$examples/invert.kiln"
"$kiln" view "$work/live.kiln" --mesh cube --size 160x120 > "$work/out-live" 2> "$work/err-live" &
pid=$!
wait_for "$work/out-live" "^loaded " 1 || fail "the graph was not loaded"
printf '{"graphDataSerialized": {"typeInfo"' > "$work/broken.kiln"
save "$work/broken.kiln"
wait_for "$work/err-live" "^error: .*live.kiln" 1 || fail "the broken save was not reported"
kill -0 $pid 2>/dev/null || fail "the viewer stopped at the broken save"
save "$examples/corners.kiln"
wait_for "$work/out-live" "^loaded " 2 || fail "the fixed save was not loaded"
kill -TERM $pid
wait $pid || fail "the viewer exited with $? on SIGTERM"
echo "kiln view: screenshot and live reload passed"
