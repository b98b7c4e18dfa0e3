#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour sanitizers) and runs
# them two at a time from a fresh copy of the seed corpus and the regression inputs. By default
# (what CI runs) each makes FUZZ_RUNS inputs (100,000) from a fixed seed, so the same commit gets
# the same verdict every time (see fixed() below); the sound target makes FUZZ_SOUND_RUNS
# (2,000), as SDL_mixer and FluidSynth take 20 ms or more over each WAV or MIDI input.
# FUZZ_SECONDS=N instead fuzzes each for N seconds from a random seed, growing
# build-sanitize/corpus/ from run to run: open-ended fuzzing, by hand. Any finding fails the run
# and leaves its input in build-sanitize/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
limits() {
  if [ -n "${FUZZ_SECONDS:-}" ]; then
    echo -max_total_time="$FUZZ_SECONDS"
  elif [ "$1" = sound ]; then
    echo -seed=1 -reload=0 -runs="${FUZZ_SOUND_RUNS:-2000}"
  elif [ "$1" = request ] || [ "$1" = bus_message ]; then
    # Values that differ from run to run reach these two targets' comparisons: the bus status
    # compares the clock with its deadline; the program the request target starts decodes its
    # picture on a second thread, whose allocations interleave with the first's, so addresses
    # differ. The comparison log is left out of their fixed runs.
    echo -seed=1 -reload=0 -use_cmp=0 -runs="${FUZZ_RUNS:-100000}"
  else
    echo -seed=1 -reload=0 -runs="${FUZZ_RUNS:-100000}"
  fi
}
# A fixed seed alone does not fix the inputs made: libFuzzer learns constants from the values
# the code compares, pointers among them, which move with address-space randomisation and with
# the size of the environment on the stack (so the environment is a fixed one); and it reloads
# the corpus every second, timing which inputs it mixes in. Runs by hand keep all of that.
fixed() {
  if [ -n "${FUZZ_SECONDS:-}" ]; then
    "$@"
  else
    # The suppressions named from the checkout's root, where the fuzzers run: a clone's path
    # would otherwise lengthen the environment.
    setarch "$(uname -m)" -R env -i PATH=/usr/bin:/bin LSAN_OPTIONS=suppressions=tests/lsan.supp "$@"
  fi
}
# The same build as the sanitizer pass of scripts/test.sh, which it reuses when it is there.
B=build-sanitize
CC=clang CXX=clang++ cmake -S . -B $B -DFUZZ=ON -DSANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=(form_loader picture font_record request sound bus_message)
cmake --build $B -j "$(nproc)" --target "${targets[@]/#/fuzz_}"
mkdir -p $B/findings
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
run() {
  local t=$1 work=$B/corpus/$1
  [ -z "${FUZZ_SECONDS:-}" ] && work=$B/corpus-fixed/$1 && rm -rf "$work"
  mkdir -p "$work"
  cp -n tests/fuzz/corpus/"$t"/* "$work"/ 2>/dev/null || true
  [ -d tests/fuzz/regressions/"$t" ] && cp -n tests/fuzz/regressions/"$t"/* "$work"/ 2>/dev/null
  # An input that takes a minute has hung: a finding.
  if fixed $B/tests/fuzz/fuzz_"$t" $(limits "$t") -rss_limit_mb=2048 -timeout=60 \
       -artifact_prefix=$B/findings/"$t"- "$work" >$B/"$t".log 2>&1; then
    # The coverage reached, to compare with another run of the same commit.
    echo "fuzz $t: $(grep -o 'Done [0-9]* runs' $B/"$t".log), no finding;" \
      "$(grep -E '^#[0-9]+[[:space:]]+DONE' $B/"$t".log | grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+')"
  else
    echo "fuzz $t: FINDING"; tail -n 30 $B/"$t".log; return 1
  fi
}
status=0
for pair in "form_loader picture" "font_record request" "sound bus_message"; do
  pids=()
  for t in $pair; do run "$t" & pids+=($!); done
  for p in "${pids[@]}"; do wait "$p" || status=1; done
done
exit $status
