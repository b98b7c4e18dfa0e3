#!/usr/bin/env bash
# Which of the program's own functions run, and when, while it starts and opens the gift-sources
# window under openbox, alone, with the accessibility bus (as most desktops run) and with a
# screen reader's status set: valgrind's callgrind runs it through each, and cmake/hot_code.ld is written, the linker script that puts
# those functions first in the code, grouped by when they run. The kernel maps the 64 KiB around
# each page of code that is run and not mapped: spread over the whole file, the functions of a
# start map all of it; together, a little more than their own size. Once start-up is over the
# program gives its code back (os::ReleaseExecutablePages), and what runs after maps again: so
# the code of an idle program comes first, then what a screen reader adds to it, then the
# click's, then the end's, then the start's.
# Run it again when much code has been renamed or added; a function the script does not name
# goes where the linker puts it, and nothing else changes.
# Usage: bench/hot_code.sh [BUILD_DIR]   (a RelWithDebInfo build; needs valgrind)
set -u
cd "$(dirname "$0")/.."
BUILD=${1:-build}
PROGRAM=$BUILD/lanshaji-gifts
command -v valgrind >/dev/null || { echo "valgrind is not installed (apt-get install valgrind)"; exit 1; }
source tests/e2e/lib.sh
source tests/e2e/desktops.sh
OUT=cmake/hot_code.ld

# The functions of the program that ran in one session, in callgrind's own names, one file for
# each part of it: the start (until the code is given back), the idle program, the click, the end.
PARTS="start idle click end"
run_once() {
  local name=$1 profile=$E2E_TMP/$1.callgrind pid w i part
  valgrind --tool=callgrind --callgrind-out-file="$profile" \
    --dump-before='*ReleaseExecutablePages*' "$PROGRAM" >/dev/null 2>&1 &
  pid=$!
  E2E_PIDS+=($pid)
  for i in $(seq 1 20); do w=$(win_wait "$MAIN_TITLE") && break; done
  [ -n "${w:-}" ] || { echo "$name: no main window" >&2; return 1; }
  sleep 2  # the picture decoded, the first frame shown
  callgrind_control --dump=idle "$pid" >/dev/null 2>&1 || { echo "$name: no dump" >&2; return 1; }
  click_at "$w" 512 424
  for i in $(seq 1 10); do win_wait "$GIFT_TITLE" >/dev/null && break; done
  sleep 2
  callgrind_control --dump=click "$pid" >/dev/null 2>&1 || { echo "$name: no dump" >&2; return 1; }
  xdotool key Escape
  until_slow win_gone "$GIFT_TITLE"
  xdotool key Escape
  wait "$pid"
  # callgrind numbers the parts it dumps; what is left at the end goes into the file itself.
  [ -f "$profile.3" ] || { echo "$name: callgrind wrote no three parts" >&2; return 1; }
  set -- "$profile.1" "$profile.2" "$profile.3" "$profile"
  for part in $PARTS; do
    # Code outside the section named .text (the functions this script put first) is of an
    # unknown object to valgrind: those names are kept too, and matched with the program's below.
    callgrind_annotate --threshold=100 "$1" 2>/dev/null |
      grep -F -e "[$(realpath "$PROGRAM")]" -e "[???]" >"$E2E_TMP/$name.$part.functions"
    shift
  done
}

# Threads take their turns differently from run to run, and with them some paths: three runs of
# each.
# Each session on a desktop of its own: nothing of the one before (its session bus, where a
# screen reader was said to run) reaches it.
fresh_desktop() {
  for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  E2E_PIDS=()
  unset DBUS_SESSION_BUS_ADDRESS
  start_desktop openbox
}
sessions=()
for run in 1 2 3; do
  fresh_desktop
  run_once "alone$run" || exit 1
  fresh_desktop
  start_accessibility_bus
  run_once "bus$run" || exit 1
  fresh_desktop
  start_accessibility_bus
  say_screen_reader_runs
  run_once "reader$run" || exit 1
  sessions+=("alone$run" "bus$run" "reader$run")
done

# Each function symbol of the program, and the same names demangled, line by line.
nm --defined-only "$PROGRAM" | awk '$2 ~ /^[tTwW]$/ {print $3}' >"$E2E_TMP/mangled"
c++filt <"$E2E_TMP/mangled" >"$E2E_TMP/demangled"
python3 - "$E2E_TMP" "$OUT" "$PARTS" "${sessions[@]}" <<'EOF'
import re, sys
tmp, out, parts, sessions = sys.argv[1], sys.argv[2], sys.argv[3].split(), sys.argv[4:]
def names(path):
    # "  1,234 (0.5%)  file:function [object]" -> function, without callgrind's recursion mark.
    for line in open(path):
        line = re.sub(r"^\s*[\d,]+\s+\([\d.\s]+%\)\s+", "", line.rstrip("\n"))
        line = re.sub(r"\s+\[[^\]]*\]$", "", line)
        m = re.match(r"^[^:]*:(?!:)(.*)$", line)
        yield re.sub(r"'\d+$", "", m.group(1) if m else line)
# Each function where it first ran: the idle program's first, then what a screen reader's
# presence adds to it (it publishes the windows), then the click's, the end's and the start's,
# the sessions' own order within each.
ran, seen = {part: [] for part in parts + ["reader"]}, set()
for part, file_part, of_reader in [("idle", "idle", False), ("reader", "idle", True),
                                   ("click", "click", None), ("end", "end", None),
                                   ("start", "start", None)]:
    for session in sessions:
        if of_reader is not None and session.startswith("reader") != of_reader:
            continue
        ran[part] += [n for n in names(f"{tmp}/{session}.{file_part}.functions")
                      if n not in seen and not seen.add(n)]
symbol = {}
# A constructor or destructor has two or three symbols of one name (complete, base object): the
# section is named after one of them, so each is listed.
for m, d in zip(open(f"{tmp}/mangled"), open(f"{tmp}/demangled")):
    symbol.setdefault(d.rstrip("\n"), []).append(m.strip())
# A thunk (a call through a second base class) lies in the section of the function it adjusts
# for, which is named after that function: that section goes where the thunk would.
def placed(names):
    for n in names:
        for s in symbol.get(n, []):
            if s == "main":
                continue
            yield s
            if s.startswith("_ZT"):
                yield re.sub(r"^_ZT(?:h-?n?\d+_|v-?n?\d+_-?n?\d+_)", "_Z", s)
# A function that also ran on its own, or in an earlier part, is named once.
waiting = list(dict.fromkeys(placed(ran["idle"])))
order = [s for s in dict.fromkeys(placed(ran["reader"] + ran["click"] + ran["end"]))
         if s not in set(waiting)]
start = [s for s in dict.fromkeys(placed(ran["start"])) if s not in set(waiting + order)]
with open(out, "w") as f:
    f.write("/* Written by bench/hot_code.sh: the functions that run once the program has started,\n"
            "   those of the click on its button and of its end, then those of its start, first in\n"
            "   the code. */\n"
            "SECTIONS {\n  .text.hot_first : {\n")
    f.writelines(f"    *(.text.{s})\n" for s in waiting)
    # Where the code of the waiting program ends: the program keeps it a mapping of its own.
    f.write("    PROVIDE_HIDDEN(lanshaji_waiting_code_end = .);\n")
    f.writelines(f"    *(.text.{s})\n" for s in order)
    f.write("    *crt1.o(.text) *crtbegin*.o(.text)\n"
            "    *(.text.startup .text.startup.*)\n")
    f.writelines(f"    *(.text.{s})\n" for s in start)
    f.write("  }\n} INSERT BEFORE .text;\n")
everything = [n for part in ran for n in ran[part]]
print(f"{out}: {len(waiting)} + {len(order)} + {len(start)} symbols for {len(everything)} functions that ran "
      f"({sum(n not in symbol for n in everything)} of them not the program's)")
EOF
