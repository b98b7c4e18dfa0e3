#!/usr/bin/env bash
# An idle program makes no system call: strace counts them for 5 seconds after start-up. Its
# windows have no background sound, so no audio library is loaded and no audio thread runs; the
# font files' pages have been given back, the server shares the backing store, and the helper
# threads took their memory from the main heap.
# Usage: idle.sh PROGRAM
source "$(dirname "$0")/lib.sh"
start_x
start_wm
start_program "$1"
sleep 0.5
# Every completed call is one line; the poll() the program sleeps in shows as "<detached ...>".
timeout -s INT 5 strace -f -p "$PID" -o "$E2E_TMP/strace" 2>/dev/null
calls=$(grep -cv -e '<detached \.\.\.>' -e '^[0-9]* *+++' "$E2E_TMP/strace")
echo "system calls in 5 idle seconds: $calls"
check "no system call while idle" [ "$calls" = 0 ]
# Once started the program has drawn the gift-sources window's texts where nobody sees them and
# given the font files' pages back: the faces, mapped whole, hold none while it waits.
font_kib=$(awk '/^[0-9a-f]+-/ {font = $6 ~ /\.(ttf|otf|ttc|otc)$/} font && /^Rss:/ {k += $2} END {print k + 0}' "/proc/$PID/smaps")
check "the font files' pages given back while idle (${font_kib} KiB mapped)" [ "$font_kib" -lt 512 ]
# The server reads the main window's backing store (580 x 450 pixels, 1,020 KiB) where it lies,
# through MIT-SHM: its pages are the server's as much as the program's. (Under the address
# sanitizer every image comes from its heap, with guard zones, and no file holds one.)
if [ -z "${SANITIZED:-}" ]; then
  shared_kib=$(awk '/^[0-9a-f]+-/ {m = $6 ~ /^\/memfd:lanshaji-pixels/} m && /^Shared_Dirty:/ {k += $2} END {print k + 0}' "/proc/$PID/smaps")
  check "the backing store shared with the server (${shared_kib} KiB)" [ "$shared_kib" -ge 1000 ]
fi
# The helper threads allocated from the main heap: no thread has a heap of its own (the C
# library's: 64 MiB reserved on a 64 MiB boundary, the part in use readable, the rest not).
thread_heaps=$(python3 - "/proc/$PID/maps" <<'PY'
import sys
rows = [l.split() for l in open(sys.argv[1])]
heaps = 0
for a, b in zip(rows, rows[1:]):
    start, end = (int(x, 16) for x in a[0].split('-'))
    rest_end = int(b[0].split('-')[1], 16)
    anonymous = len(a) == 5 and len(b) == 5
    if anonymous and start % (64 << 20) == 0 and a[1] == 'rw-p' and b[1] == '---p' and rest_end == start + (64 << 20):
        heaps += 1
print(heaps)
PY
)
check "no thread with a heap of its own (${thread_heaps})" [ "$thread_heaps" = 0 ]
ticks=$(awk '{print $14 + $15}' "/proc/$PID/stat")
sleep 2
check "no CPU time while idle" [ "$(awk '{print $14 + $15}' "/proc/$PID/stat")" = "$ticks" ]
click_at "$W" 512 424
until_ok is_active "$(win_wait "$GIFT_TITLE")"
check "no audio library loaded, with both windows open" bash -c "! grep -qi 'sdl\|fluidsynth\|asound\|pulse' /proc/$PID/maps"
check "no Wayland library loaded on X11" bash -c "! grep -q 'libwayland\|libxkbcommon\|libdecor' /proc/$PID/maps"
check "and no thread besides the main one" [ "$(ls /proc/$PID/task | wc -l)" = 1 ]
xdotool key Escape
until_ok win_gone "$GIFT_TITLE"
xdotool key Escape
finish
