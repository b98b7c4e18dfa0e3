#!/usr/bin/env bash
# Runs the user's journey (tests/e2e/desktop.sh) under each named desktop, or under all of them,
# and prints one table: a column per part of the journey, "yes" when every check of it passed,
# "no" when one failed, the window manager's limitation where the journey leaves a part out.
# Usage: scripts/desktop-matrix.sh [NAME ...]   (builds first; installs what is missing)
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh desktops || exit 1
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null && cmake --build build -j "$(nproc)" >/dev/null || exit 1
source tests/e2e/desktops.sh
names=("$@")
[ ${#names[@]} -eq 0 ] && read -r -a names <<<"$DESKTOPS_ALL"
columns=(title active client centred icon fixed unmax modal taskbar deaf redirect close esc back space reopen exit)

header="| desktop |"; rule="|---|"
for c in "${columns[@]}"; do header+=" $c |"; rule+="---|"; done
echo "$header"; echo "$rule"
failed=0
for name in "${names[@]}"; do
  out=$(timeout -k 5 180 bash tests/e2e/desktop.sh "$name" build/lanshaji-gifts 2>&1)
  row="| $name |"
  for c in "${columns[@]}"; do
    if grep -q "^not ok - $c:" <<<"$out"; then
      row+=" no |"; failed=1
    elif grep -q "^ok - $c:" <<<"$out"; then
      row+=" yes |"
    elif limit=$(grep -m1 "^-- $c:" <<<"$out"); then
      row+=" ${limit#-- $c: } |"
    else
      row+=" no |"; failed=1  # never reached: the journey stopped before it
    fi
  done
  echo "$row"
done
exit $failed
