#!/usr/bin/env bash
# Without a display the program can use it says why on standard error and ends with exit code -1
# (255): a backend named that the build does not have, the Wayland module missing, no DISPLAY, no server at DISPLAY, a server that refuses it, a screen the server does not
# have, a palette display it cannot draw on, and too little address space (ulimit -v) to run in.
# With too few open files allowed (ulimit -n) for its fonts, it says so.
# Usage: no_display.sh PROGRAM
source "$(dirname "$0")/lib.sh"
PROGRAM=$1

# Runs the program with the given environment; sets CODE and leaves its standard error in the
# file "stderr".
run_with() {
  env "$@" "$PROGRAM" 2>"$E2E_TMP/stderr"
  CODE=$?
}

run_with -u DISPLAY
check "no DISPLAY: exit code 255 (got $CODE)" [ "$CODE" = 255 ]
check "no DISPLAY: it says DISPLAY is not set" grep -q "DISPLAY is not set" "$E2E_TMP/stderr"

# LANSHAJI_BACKEND names the one backend to try.
run_with DISPLAY=:65000 LANSHAJI_BACKEND=mir
check "a backend this build does not have: exit code 255 (got $CODE)" [ "$CODE" = 255 ]
check "a backend this build does not have: it says so, and which it has" \
  grep -Eq 'LANSHAJI_BACKEND names "mir", which this build does not have \(it has (wayland, )?x11\)' \
  "$E2E_TMP/stderr"
run_with -u WAYLAND_DISPLAY -u WAYLAND_SOCKET LANSHAJI_BACKEND=wayland
check "Wayland named outside a Wayland session: exit code 255 (got $CODE)" [ "$CODE" = 255 ]
check "Wayland named outside a Wayland session: it says so" \
  grep -Eq "WAYLAND_DISPLAY is not set|which this build does not have" "$E2E_TMP/stderr"

# The Wayland backend is a module of its own, beside the executable in the build: without it the
# program says it cannot load it (wayland.sh: in a session with X11 too it goes on through X11).
if [ -f "$(dirname "$PROGRAM")/lanshaji-gifts-wayland.so" ]; then
  run_with LANSHAJI_BACKEND=wayland WAYLAND_DISPLAY=wl-nowhere XDG_RUNTIME_DIR="$E2E_TMP"
  check "Wayland without a compositor: the module is loaded and says none answers" \
    grep -q 'no Wayland compositor answers at "wl-nowhere"' "$E2E_TMP/stderr"
  mkdir "$E2E_TMP/alone"
  cp "$PROGRAM" "$E2E_TMP/alone/"
  env LANSHAJI_BACKEND=wayland WAYLAND_DISPLAY=wl-nowhere "$E2E_TMP/alone/$(basename "$PROGRAM")" \
    2>"$E2E_TMP/stderr"
  CODE=$?
  check "the Wayland module missing: exit code 255 (got $CODE)" [ "$CODE" = 255 ]
  check "the Wayland module missing: it says it cannot load it, and where it looked" \
    grep -q "the Wayland backend cannot be loaded: .*lanshaji-gifts-wayland.so" "$E2E_TMP/stderr"
fi

run_with DISPLAY=:65000
cp "$E2E_TMP/stderr" "$E2E_TMP/stderr.none"
# The font set-up thread, the first the program starts, has ended before the program says why it
# ends: it does not run into the exit (under LeakSanitizer what it held was reported as lost).
strace -f -e trace=clone,clone3,exit,write -o "$E2E_TMP/threads" env DISPLAY=:65000 \
  "$PROGRAM" 2>/dev/null
setup_thread_ended_first() {
  awk '!thread && /clone3?\(/ { main = $1; thread = $NF }
       thread && $1 == thread && /exit\(/ { ended = 1 }
       thread && $1 == main && /write\(2,/ { said = 1; exit !ended }
       END { if (!thread || !said) exit 1 }' "$E2E_TMP/threads"
}
check "no server: the font set-up thread has ended before the program says why it ends" \
  setup_thread_ended_first
check "no server: exit code 255 (got $CODE)" [ "$CODE" = 255 ]
check "no server: it names the display it could not open" grep -q 'cannot open the display ":65000"' "$E2E_TMP/stderr"

# A server that wants a cookie the program does not have: refused, and said so.
n=$((300 + $$ % 300))
while [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
xauth -f "$E2E_TMP/cookie" add ":$n" . "$(mcookie)" 2>/dev/null
Xvfb ":$n" -auth "$E2E_TMP/cookie" -nolisten tcp >/dev/null 2>&1 &
E2E_PIDS+=($!)
until_ok [ -e "/tmp/.X11-unix/X$n" ]
run_with DISPLAY=":$n" XAUTHORITY=/dev/null
check "refused: exit code 255 (got $CODE)" [ "$CODE" = 255 ]
check "refused: it says the server refused, and what to check" \
  grep -q "cannot open the display \":$n\": the X server refused the connection (no authorisation" "$E2E_TMP/stderr"
check "no server: it says no server answers" grep -q "no X server answers there" "$E2E_TMP/stderr.none"

start_x
run_with DISPLAY="$DISPLAY.7"
check "a screen the server does not have: exit code 255 (got $CODE)" [ "$CODE" = 255 ]
check "a screen the server does not have: it says so, not that it was refused" \
  grep -q "the X server at \"$DISPLAY\" has no screen 7 (it has 1 screen, 0)" "$E2E_TMP/stderr"
# Four descriptors: standard input, output and error, and the display. The window comes up, its
# text as boxes, and the cause is named (the fonts are installed).
if [ -z "${SANITIZED:-}" ]; then
  (
    for fd in /proc/$BASHPID/fd/*; do  # what the test's runner left open is not the program's
      n=${fd##*/}
      [ "$n" -gt 2 ] && { eval "exec $n>&-"; } 2>/dev/null
    done
    ulimit -n 4 && exec timeout -k 1 5 "$PROGRAM"
  ) 2>"$E2E_TMP/stderr"
  check "ulimit -n 4: it names the limit on open files, not missing fonts" \
    bash -c "grep -q 'the fonts cannot be opened.*ulimit -n is 4' '$E2E_TMP/stderr' && ! grep -q fonts-noto-cjk '$E2E_TMP/stderr'"
fi

start_x 1280x1024x8
run_with DISPLAY="$DISPLAY"
check "8-bit palette display: exit code 255 (got $CODE)" [ "$CODE" = 255 ]
check "8-bit palette display: it names the visual it cannot draw on" grep -q "PseudoColor at depth 8" "$E2E_TMP/stderr"
# The sanitizers reserve terabytes of address space: a limit means nothing under them.
if [ -z "${SANITIZED:-}" ]; then
  start_x
  (ulimit -v 200000 && exec timeout -k 1 10 "$PROGRAM" 2>"$E2E_TMP/stderr")
  CODE=$?
  check "200 MB of address space: exit code 255, no crash (got $CODE)" [ "$CODE" = 255 ]
  check "200 MB of address space: it names the limit and what it needs" \
    grep -q "address-space limit (ulimit -v) is 195 MiB; this program needs" "$E2E_TMP/stderr"
  (ulimit -v $((256 * 1024)) && exec "$PROGRAM" 2>"$E2E_TMP/stderr") &
  E2E_PIDS+=($!)
  check "at the address space it needs, the program runs" win_wait "$MAIN_TITLE"
  # Its faces made too: short of address space, Pango warns and draws the text as it can.
  check "at the address space it needs, every face is made" \
    bash -c "! grep -q 'failed to create cairo scaled font' '$E2E_TMP/stderr'"
fi
finish
