#!/usr/bin/env bash
# `fretvane --sheet-test` as a developer runs it: every check passes, each on its line, with the line that
# shows the headings as the interface language reads them, in this computer's words (its sound server's
# loopback, no other system's drivers); the folder it works in stays where it was made.
#   sheet-test.sh FRETVANE
set -u
app=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" TMPDIR="$scratch/tmp"
mkdir -p "$HOME" "$TMPDIR"
start=$(date +%s%N)
"$app" --sheet-test >"$scratch/out" 2>"$scratch/err"
status=$?
echo "the sheet self-check took $((($(date +%s%N) - start) / 1000000)) ms"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
[ $status -eq 0 ] || fail "status $status"
[ "$(grep -c '^PASS  ' "$scratch/out")" -eq 85 ] || fail "$(grep -c '^PASS  ' "$scratch/out") checks passed, not 85"
[ "$(grep -c '^FAIL  ' "$scratch/out")" -eq 0 ] || fail "a check failed"
[ "$(wc -l <"$scratch/out")" -eq 87 ] || fail "$(wc -l <"$scratch/out") lines, not 85 checks, a note and the verdict"
grep -qx '      “Chorus 2” is shown as “Chorus 2”, “verse” as “Verse”' "$scratch/out" || fail "no line on the headings"
grep -nE "\bMac\b|Mac's|macOS|BlackHole|Soundflower" "$scratch/out" && fail "a check speaks of another system"
grep -q "“Fretvane Loopback”" "$scratch/out" || fail "no check names the sound server's loopback"
[ "$(tail -n 1 "$scratch/out")" = "ALL PASSED" ] || fail "the last line is $(tail -n 1 "$scratch/out")"
ls -d "$TMPDIR"/fretvane-sheet-test-* | grep -Eq '/fretvane-sheet-test-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$' ||
  fail "no folder of the run in $TMPDIR"
[ $failures -eq 0 ] || { cat "$scratch/out" "$scratch/err"; exit 1; }
echo PASS
