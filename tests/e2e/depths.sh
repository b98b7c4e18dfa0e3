#!/usr/bin/env bash
# Both windows on 16- and 30-bit displays show the pixels they show at 24 bits, reduced to the
# display's depth: the gradient labels, the picture, the text. At 24 bits the server reads them
# from the program's memory (MIT-SHM); without the extension, and over TCP (where no file can be
# handed over), they come through the connection, the same pixels.
# Usage: depths.sh PROGRAM
source "$(dirname "$0")/lib.sh"
PROGRAM=$1

# Screenshots of both windows on a new Xvfb of this depth, without a window manager (the program
# takes the focus itself; Space opens the gift-sources window): $E2E_TMP/main-NAME.rgb and
# gifts-NAME.rgb. Usage: shoot NAME DEPTH [SERVER-ARGUMENT...]
shoot() {
  local name=$1 depth=$2 pid w g
  shift 2
  start_x "1280x1024x$depth" "$@"
  # A server listening on TCP is reached through it.
  case " $* " in *" -listen tcp "*) DISPLAY=127.0.0.1$DISPLAY ;; esac
  "$PROGRAM" 2>>"$E2E_TMP/stderr-$name" &
  pid=$!
  E2E_PIDS+=($pid)
  w=$(win_wait "$MAIN_TITLE") || return 1
  until_ok bash -c "[ \"\$(xdotool getwindowfocus -f)\" = $((w)) ]"
  import -window "$w" -depth 8 "rgb:$E2E_TMP/main-$name.rgb" || return 1
  xdotool key space
  g=$(win_wait "$GIFT_TITLE") || return 1
  until_ok bash -c "[ \"\$(xdotool getwindowfocus -f)\" = $((g)) ]"
  import -window "$g" -depth 8 "rgb:$E2E_TMP/gifts-$name.rgb" || return 1
  xdotool key Escape
  until_ok win_gone "$GIFT_TITLE"
  xdotool key Escape
  exit_code_of "$pid"
  [ "$EXIT_CODE" = 0 ]
}

# The pixels at depth D equal the 24-bit ones reduced to D's channel widths (5-6-5, 10-10-10),
# read back at 8 bits as ImageMagick widens them (v * 255 / max, rounded down).
same_reduced() {
  python3 - "$E2E_TMP/$1-24.rgb" "$E2E_TMP/$1-$2.rgb" "$2" <<'PY'
import sys
ref, shot, depth = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read(), sys.argv[3]
bits = {'16': (5, 6, 5), '30': (10, 10, 10)}[depth]
def seen(c, n):  # an 8-bit value stored in n bits, read back at 8 bits
    v = c >> (8 - n) if n <= 8 else (c << (n - 8)) | (c >> (16 - n))
    return v * 255 // ((1 << n) - 1)
if len(ref) != len(shot) or not ref:
    sys.exit(f"sizes differ: {len(ref)} and {len(shot)}")
bad = sum(1 for i, (a, b) in enumerate(zip(ref, shot)) if seen(a, bits[i % 3]) != b)
print(f"{bad} of {len(ref)} channel values differ")
sys.exit(1 if bad else 0)
PY
}

check "24-bit screenshots" shoot 24 24
check "24 bits, no MIT-SHM: screenshots" shoot 24-sent 24 -extension MIT-SHM
check "24 bits over TCP: screenshots" shoot 24-tcp 24 -listen tcp
for window in main gifts; do
  check "24 bits: the $window window's pixels the same sent as read from memory" \
    cmp "$E2E_TMP/$window-24.rgb" "$E2E_TMP/$window-24-sent.rgb"
  check "24 bits: the $window window's pixels the same over TCP" \
    cmp "$E2E_TMP/$window-24.rgb" "$E2E_TMP/$window-24-tcp.rgb"
done
for depth in 16 30; do
  check "$depth-bit screenshots" shoot "$depth" "$depth"
  check "$depth bits: the main window's pixels are the 24-bit ones reduced" same_reduced main "$depth"
  check "$depth bits: the gift-sources window's pixels are the 24-bit ones reduced" same_reduced gifts "$depth"
done
finish
