#!/bin/sh
# Real-window test of the SDL backend on its own Xvfb screen (no window
# manager): the probe program opens a small "Tessaro" window, replaces it by
# the 800x600 one (black before anything is drawn), the test finds it by title,
# checks its size and pixels, clicks, types, scrolls, drags outside the window,
# asks it to close and expects exit code 0.
#   tests/e2e/window.sh BUILD_DIR
# The close request is the WM_DELETE_WINDOW client message that a window
# manager sends for its close button; tessaro_x11_close sends it, since a bare
# Xvfb has nobody else to do so.
set -u

if [ -z "${TESSARO_E2E_XVFB:-}" ]; then
  TESSARO_E2E_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$0" "$@"
fi

BUILD=$(cd "${1:?usage: window.sh BUILD_DIR}" && pwd)
PROBE="$BUILD/tessaro_probe_window"
CLOSE="$BUILD/tessaro_x11_close"
WORK=$(mktemp -d)
OUT="$WORK/probe.out"
SHOT="$BUILD/e2e_window.png"  # kept for looking at after a run
export SDL_AUDIODRIVER=dummy
# In a sanitizer build, D-Bus, PulseAudio and the GL driver that SDL loads keep
# a few blocks until exit; this test is about the window, not their leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
PID=""

cleanup() {
  [ -n "$PID" ] && kill "$PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "--- probe output:"
  cat "$OUT" 2>/dev/null
  echo "--- probe errors:"
  cat "$WORK/probe.err" 2>/dev/null
  exit 1
}

# Waits up to $1 seconds for a line matching the regex $2 in the probe output.
wait_line() {
  n=$(($1 * 10))
  while [ "$n" -gt 0 ]; do
    grep -Eq "$2" "$OUT" 2>/dev/null && return 0
    sleep 0.1
    n=$((n - 1))
  done
  return 1
}

# Screen pixel (x, y) of the last grab as RRGGBB.
pixel() { convert "$SHOT" -depth 8 -format "%[hex:p{$1,$2}]" info:; }

# Checks window pixels; $@ = "x,y,RRGGBB" triples in window coordinates.
# Grabs again until all match or 20 s have passed (the first frames may still
# be on their way to the screen).
check_pixels() {
  tries=40
  while :; do
    import -window root "$SHOT" 2>/dev/null
    bad=""
    for t in "$@"; do
      x=${t%%,*}; rest=${t#*,}; y=${rest%%,*}; want=${rest#*,}
      got=$(pixel $((WX + x)) $((WY + y)))
      [ "$got" = "$want" ] || bad="$bad ($x,$y)=$got want $want"
    done
    [ -z "$bad" ] && return 0
    tries=$((tries - 1))
    [ "$tries" -le 0 ] && fail "pixels:$bad"
    sleep 0.5
  done
}

. "$(dirname "$0")/lib/gl_threads.sh"

[ -x "$PROBE" ] || fail "missing $PROBE"
[ -x "$CLOSE" ] || fail "missing $CLOSE"

# Sets WIN, WX, WY, WW, WH from the one visible window titled Tessaro; waits
# (up to 20 s) until there is exactly one and it is $1 x $2 pixels.
find_window() {
  tries=40
  while :; do
    WINS=$(xdotool search --onlyvisible --name '^Tessaro$' 2>/dev/null)
    WIN=$(echo "$WINS" | head -n 1)
    COUNT=$(echo "$WINS" | grep -c .)
    WW=""; WH=""
    if [ "$COUNT" = 1 ]; then
      INFO=$(xwininfo -id "$WIN")
      WX=$(echo "$INFO" | sed -n 's/.*Absolute upper-left X: *\(-*[0-9]*\).*/\1/p')
      WY=$(echo "$INFO" | sed -n 's/.*Absolute upper-left Y: *\(-*[0-9]*\).*/\1/p')
      WW=$(echo "$INFO" | sed -n 's/.*Width: *\([0-9]*\).*/\1/p')
      WH=$(echo "$INFO" | sed -n 's/.*Height: *\([0-9]*\).*/\1/p')
      [ "$WW" = "$1" ] && [ "$WH" = "$2" ] && break
    fi
    tries=$((tries - 1))
    [ "$tries" -le 0 ] && fail "want one visible window titled Tessaro of $1x$2, found $COUNT (${WW}x${WH})"
    sleep 0.5
  done
  echo "window $WIN at $WX,$WY size ${WW}x${WH}"
}

# Space into the window (the probe waits for it between its steps).
space() {
  xdotool windowfocus --sync "$WIN" 2>/dev/null || true
  xdotool mousemove --window "$WIN" 20 20
  sleep 0.2
  xdotool key space
}

"$PROBE" >"$OUT" 2>"$WORK/probe.err" &
PID=$!

# The small first window, filled blue by the probe.
wait_line 30 '^small$' || fail "the probe did not open its first window"
find_window 480 320
check_pixels 0,0,0080FF 479,319,0080FF 240,160,0080FF
space

# The 800x600 window replaces it and is black before anything is drawn,
# also where the blue window was.
wait_line 30 '^opened$' || fail "the probe did not open its second window"
find_window 800 600
check_pixels 0,0,000000 400,300,000000 160,140,000000 639,459,000000 799,599,000000
echo "window replaced, black at once"
space
wait_line 30 '^ready$' || fail "the probe did not present its first frame"

# Corners of the four rectangles, the grey clear colour between them, the
# image's three opaque quadrants and its transparent one, the grey status bar.
check_pixels 0,0,FF0000 199,149,FF0000 200,150,323232 \
  600,0,00FF00 799,149,00FF00 599,0,323232 \
  0,450,0000FF 199,599,0000FF 0,449,323232 \
  600,450,FFFFFF 799,599,FFFFFF \
  368,268,FFFF00 399,299,FFFF00 400,268,00FFFF 431,299,00FFFF \
  368,300,C800C8 399,331,C800C8 400,300,323232 431,331,323232 432,268,323232 \
  300,500,808080 499,549,808080
echo "pixels ok"
no_gl_threads "first frame"

xdotool windowfocus --sync "$WIN" 2>/dev/null || true
xdotool mousemove --window "$WIN" 400 300
sleep 0.3
xdotool click 1
wait_line 20 '^click 1 400 300$' || fail "the click at (400, 300) was not counted"
check_pixels 300,500,00C800 499,549,00C800 299,500,323232
echo "click ok"

xdotool key a Return KP_Enter space Left Right Tab Escape f 1
wait_line 20 '^key 49 1$' || fail "keys not counted"
for k in "65 1" "13 2" "32 1" "37 1" "39 1" "9 1" "27 1" "70 1" "49 1"; do
  grep -q "^key $k\$" "$OUT" || fail "key hits: want 'key $k'"
done
echo "keys ok"

# Wheel: two notches away from the player, one towards.
xdotool click 4
wait_line 10 '^wheel 1$' || fail "wheel up not seen"
xdotool click 4
wait_line 10 '^wheel 2$' || fail "second wheel up not seen"
xdotool click 5
sleep 0.5
[ "$(grep '^wheel' "$OUT" | tail -n 1)" = "wheel 1" ] || fail "wheel down not seen"
echo "wheel ok"

# Held button: the position follows the mouse out of the window.
xdotool mousemove --window "$WIN" 100 100 mousedown 1
wait_line 10 '^drag 100 100$' || fail "press at (100, 100) not seen"
xdotool mousemove 5 5
DX=$((5 - WX)); DY=$((5 - WY))
wait_line 10 "^drag $DX $DY\$" || fail "position outside the window not followed (want $DX $DY)"
xdotool mouseup 1
wait_line 10 '^click 2 ' || fail "second click not counted"
echo "drag ok"

"$CLOSE" "$WIN" || fail "close request not delivered"
n=300
while kill -0 "$PID" 2>/dev/null && [ "$n" -gt 0 ]; do sleep 0.1; n=$((n - 1)); done
kill -0 "$PID" 2>/dev/null && fail "the probe did not end within 30 s of the close request"
wait "$PID"
RC=$?
PID=""
grep -q '^close$' "$OUT" || fail "close request not seen"
[ "$RC" = 0 ] || fail "exit code $RC, want 0"
echo "close ok: exit code 0"
echo "PASS"
