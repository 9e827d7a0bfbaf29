#!/bin/sh
# The real game in a real window on its own Xvfb screen: a copy of the built
# program beside a picture folder made here. The title menu shows its two
# plates; "Spiel starten" opens the selection; N = 4 on the slider and a click
# on the picture start the play screen with the panel, the preview and the
# board; "Auflösen" shows the solved picture; "Beenden" and "Ja, aufhören!"
# end the program with exit code 0; the preparation pass has rewritten the
# large pictures.
#   tests/e2e/game.sh BUILD_DIR
set -u

if [ -z "${TESSARO_E2E_XVFB:-}" ]; then
  TESSARO_E2E_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$0" "$@"
fi

BUILD=$(cd "${1:?usage: game.sh BUILD_DIR}" && pwd)
WORK=$(mktemp -d)
SHOT="$BUILD/e2e_game.png"  # the last grab, kept for looking at after a run
export SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
PID=""

cleanup() {
  [ -n "$PID" ] && kill "$PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "--- game errors:"
  cat "$WORK/game.err" 2>/dev/null
  exit 1
}

[ -x "$BUILD/tessaro" ] || fail "missing $BUILD/tessaro"

# ---------------------------------------------------------------- the folder
# Every picture shows the same 4x4 blocks, block (bx, by) in the colour
# (30 + 60 bx, 30 + 60 by, 150): whichever comes first in the catalogue,
# the board looks the same.
block_ppm() {  # width height
  awk -v w="$1" -v h="$2" 'BEGIN {
    printf "P3\n%d %d\n255\n", w, h
    for (y = 0; y < h; y++) {
      by = int(y * 4 / h); line = ""
      for (x = 0; x < w; x++) line = line (30 + 60 * int(x * 4 / w)) " " (30 + 60 * by) " 150 "
      print line
    }
  }'
}
block() { printf '%02X%02X96' $((30 + 60 * $1)) $((30 + 60 * $2)); }

cp "$BUILD/tessaro" "$WORK/tessaro"
mkdir "$WORK/Motives"
block_ppm 512 512 | convert ppm:- "$WORK/Motives/Puzzle_blocks.png" || fail "convert"
block_ppm 1024 768 | convert ppm:- -quality 95 "$WORK/Motives/gross.jpg" || fail "convert"
block_ppm 900 900 | convert ppm:- "$WORK/Motives/foto.png" || fail "convert"
cp "$WORK/Motives/Puzzle_blocks.png" "$WORK/kept.png"

# ---------------------------------------------------------------- helpers
# Screen pixel (x, y) of the last grab as RRGGBB.
pixel() { convert "$SHOT" -depth 8 -format "%[hex:p{$1,$2}]" info:; }

# Whether two RRGGBB colours differ by at most $3 in every component.
near() {
  a=$1; b=$2
  for i in 1 3 5; do
    d=$(( 0x$(echo "$a" | cut -c$i-$((i + 1))) - 0x$(echo "$b" | cut -c$i-$((i + 1))) ))
    [ "$d" -lt 0 ] && d=$((-d))
    [ "$d" -gt "$3" ] && return 1
  done
  return 0
}

# Checks window pixels until all hold or 30 s have passed. Arguments are
# "x,y,RRGGBB,tolerance" (near) or "x,y,!RRGGBB" (anything but).
check_pixels() {
  what=$1; shift
  tries=60
  while :; do
    import -window root "$SHOT" 2>/dev/null
    bad=""
    for t in "$@"; do
      x=${t%%,*}; rest=${t#*,}; y=${rest%%,*}; rest=${rest#*,}
      got=$(pixel $((WX + x)) $((WY + y)))
      case "$rest" in
        !*) [ "$got" != "${rest#!}" ] || bad="$bad ($x,$y)=$got" ;;
        *) near "$got" "${rest%%,*}" "${rest#*,}" || bad="$bad ($x,$y)=$got want ${rest%%,*}" ;;
      esac
    done
    [ -z "$bad" ] && { echo "$what: ok"; return 0; }
    tries=$((tries - 1))
    [ "$tries" -le 0 ] && fail "$what:$bad"
    sleep 0.5
  done
}

# Sets WIN, WX, WY from the one visible 800x600 window titled Tessaro.
find_game_window() {
  tries=120
  while :; do
    WINS=$(xdotool search --onlyvisible --name '^Tessaro$' 2>/dev/null)
    WIN=$(echo "$WINS" | head -n 1)
    if [ "$(echo "$WINS" | grep -c .)" = 1 ]; then
      INFO=$(xwininfo -id "$WIN")
      WX=$(echo "$INFO" | sed -n 's/.*Absolute upper-left X: *\(-*[0-9]*\).*/\1/p')
      WY=$(echo "$INFO" | sed -n 's/.*Absolute upper-left Y: *\(-*[0-9]*\).*/\1/p')
      WW=$(echo "$INFO" | sed -n 's/.*Width: *\([0-9]*\).*/\1/p')
      WH=$(echo "$INFO" | sed -n 's/.*Height: *\([0-9]*\).*/\1/p')
      [ "$WW" = 800 ] && [ "$WH" = 600 ] && break
    fi
    kill -0 "$PID" 2>/dev/null || fail "the game ended before its window opened"
    tries=$((tries - 1))
    [ "$tries" -le 0 ] && fail "no 800x600 window titled Tessaro"
    sleep 0.5
  done
  echo "game window $WIN at $WX,$WY"
}

click_at() {
  xdotool mousemove --window "$WIN" "$1" "$2"
  sleep 0.3
  xdotool click 1
  sleep 0.3
}

. "$(dirname "$0")/lib/gl_threads.sh"

# ---------------------------------------------------------------- the game
(cd "$WORK" && exec ./tessaro) 2>"$WORK/game.err" &
PID=$!
find_game_window
xdotool windowfocus --sync "$WIN" 2>/dev/null || true
xdotool mousemove --window "$WIN" 780 590

# The title menu: the two plates on the grey background.
check_pixels "title menu" 400,105,!323232 400,195,!323232 400,405,!323232 400,495,!323232 \
  400,250,323232,0 799,0,323232,0

# "Spiel starten": the selection with the picture in the centre, the arrows
# and the slider's track.
click_at 400 150
xdotool mousemove --window "$WIN" 780 440
check_pixels "selection" 400,200,$(block 2 1),12 160,30,$(block 0 0),12 640,460,$(block 3 3),12 \
  70,475,!323232 730,475,!323232

# N = 4 with the slider, then a click on the picture.
xdotool mousemove --window "$WIN" 210 500 mousedown 1
sleep 0.5
xdotool mouseup 1
sleep 0.3
click_at 400 300
xdotool mousemove --window "$WIN" 700 590

# The play screen: the panel, the preview of the picture, and the board.
check_pixels "play screen" 592,300,646464,0 620,30,$(block 0 0),12 770,180,$(block 3 3),12 \
  695,265,!646464
BOARD=""
for c in "0 0" "1 2" "3 1" "2 3"; do
  set -- $c
  BOARD="$BOARD $(printf '%d,%d,!323232' $((99 + 131 * $1)) $((97 + 131 * $2)))"
done
check_pixels "board" $BOARD
no_gl_threads "play screen"

# "Auflösen": every cell shows its own piece; probe the centres of all 16.
# (The panel shows "AUFGELÖST" then.)
click_at 700 300
xdotool mousemove --window "$WIN" 700 590
SOLVED=""
for x in 0 1 2 3; do
  for y in 0 1 2 3; do
    SOLVED="$SOLVED $(printf '%d,%d,%s,12' $((99 + 131 * x)) $((97 + 131 * y)) "$(block "$x" "$y")")"
  done
done
# Pixels that lie in the gaps of a 12x12 board but inside the first piece of
# a 4x4 one prove the grid size the slider set.
check_pixels "solved picture" $SOLVED 67,97,$(block 0 0),12 112,97,$(block 0 0),12 157,97,$(block 0 0),12

# "Beenden", then "Ja, aufhören!": the program ends with exit code 0.
click_at 700 550
check_pixels "quit dialog" 120,310,!323232 330,310,!323232 540,310,!323232 592,300,323232,0
click_at 200 350
n=300
while kill -0 "$PID" 2>/dev/null && [ "$n" -gt 0 ]; do sleep 0.1; n=$((n - 1)); done
kill -0 "$PID" 2>/dev/null && fail "the game did not end within 30 s of Ja, aufhören!"
wait "$PID"
RC=$?
PID=""
[ "$RC" = 0 ] || fail "exit code $RC, want 0"
echo "ended: exit code 0"

# ---------------------------------------------------------------- the folder after the run
for f in gross.jpg foto.png; do
  got=$(identify -format '%m %w %h' "$WORK/Motives/$f" 2>/dev/null)
  [ "$got" = "JPEG 512 512" ] || fail "Motives/$f after the run: '$got', want a 512x512 JPEG"
done
cmp -s "$WORK/kept.png" "$WORK/Motives/Puzzle_blocks.png" || fail "Puzzle_blocks.png was rewritten"
echo "preparation: the large pictures are 512x512 JPEGs, the Puzzle one is untouched"
echo "PASS"
