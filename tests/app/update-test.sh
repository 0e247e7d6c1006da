#!/usr/bin/env bash
# `fretvane --update-test` as a developer runs it: from the build tree it checks the keys, signatures and
# the minimum system, says how to run the rest and makes nothing; from a copy that `./dev install` put in
# a temporary root it rehearses the whole update and passes every check.
#   update-test.sh FRETVANE REPO
set -u
app=$1 repo=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home"
mkdir -p "$scratch/tmp" "$HOME"
export TMPDIR="$scratch/tmp"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

"$app" --update-test >"$scratch/out" 2>"$scratch/err"
status=$?
expected='PASS  an archive signed with the update key is accepted
PASS  a changed archive, another key or a garbled signature is not
PASS  the app carries a real update key
PASS  only a higher build is an update
PASS  a release is only offered to a system new enough for it
      (the rest needs an installed copy: ./dev install, then run fretvane --update-test)
ALL PASSED'
[ $status -eq 0 ] || fail "from the build tree: status $status"
[ "$(cat "$scratch/out")" = "$expected" ] || fail "from the build tree it printed: $(cat "$scratch/out") $(cat "$scratch/err")"
[ -z "$(ls -A "$TMPDIR")" ] || fail "the build tree's run made $(ls -A "$TMPDIR")"

if ! git -C "$repo" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "SKIP: the build number is the commit count, and this is no git checkout"
  exit 77
fi
strip -o "$scratch/fretvane" "$app"
FRETVANE_BINARY=$scratch/fretvane FRETVANE_RELEASE_DIR=$scratch/release bash "$repo/dev" install "$scratch/root" 2>"$scratch/err" ||
  fail "install: $(cat "$scratch/err")"
start=$(date +%s%N)
"$scratch/root/current/bin/fretvane" --update-test >"$scratch/out" 2>"$scratch/err"
status=$?
echo "the installed copy's self-check took $((($(date +%s%N) - start) / 1000000)) ms"
cat "$scratch/out"
[ $status -eq 0 ] || fail "from the installed copy: status $status"
[ "$(tail -n 1 "$scratch/out")" = "ALL PASSED" ] || fail "from the installed copy: $(cat "$scratch/err")"
[ "$(grep -c '^PASS  ' "$scratch/out")" -eq 16 ] || fail "not every check ran"
# The installed copy itself is only read.
build=$(git -C "$repo" rev-list --count HEAD)
[ "$(readlink "$scratch/root/current")" = "releases/$build" ] || fail "the installed copy moved"

[ $failures -eq 0 ] && echo "PASS" && exit 0
exit 1
