#!/usr/bin/env bash
# `./dev install ROOT` as an update puts a release in place: the layout of the root, the program that
# starts from `current`, a reinstall of the same build and the removal of the release it replaces; then
# the update archive that `./dev release` made goes through the updater's own download and unpack checks.
#   install.sh FRETVANE MODEL_TESTS REPO
set -u
app=$1 model_tests=$2 repo=$3
if ! git -C "$repo" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "SKIP: the build number is the commit count, and this is no git checkout"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" # the default root, the launcher and the menu entry are never touched
# Stripped once here, so that each install below only copies it.
strip -o "$scratch/fretvane" "$app"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
install() {
  FRETVANE_BINARY=$scratch/fretvane FRETVANE_RELEASE_DIR=$scratch/release bash "$repo/dev" install "$scratch/root" 2>"$scratch/err" ||
    fail "install: status $? ($(cat "$scratch/err"))"
}
build=$(git -C "$repo" rev-list --count HEAD)

install
[ "$(readlink "$scratch/root/current")" = "releases/$build" ] || fail "current names $(readlink "$scratch/root/current")"
[ "$(ls -A "$scratch/root")" = "$(printf 'current\nreleases')" ] || fail "the root holds $(ls -A "$scratch/root")"
[ "$(ls -A "$scratch/root/releases")" = "$build" ] || fail "releases holds $(ls -A "$scratch/root/releases")"
"$scratch/root/current/bin/fretvane" --help >/dev/null 2>&1 || fail "the installed program doesn't start"
[ ! -e "$HOME/.local/bin/fretvane" ] || fail "a launcher was made for another root"

# The same build again, then over an older one that goes.
install
[ "$(ls -A "$scratch/root/releases")" = "$build" ] || fail "after a reinstall releases holds $(ls -A "$scratch/root/releases")"
mv "$scratch/root/releases/$build" "$scratch/root/releases/1"
ln -sfn releases/1 "$scratch/root/current"
install
[ "$(ls -A "$scratch/root/releases")" = "$build" ] || fail "the older release stayed: $(ls -A "$scratch/root/releases")"

archive=$(ls "$scratch"/release/Fretvane-*-"$build".zip)
FRETVANE_RELEASE_ARCHIVE=$archive FRETVANE_RELEASE_BUILD=$build QT_QPA_PLATFORM=offscreen \
  "$model_tests" --gtest_filter='ReleaseArchive.*' >"$scratch/out" 2>&1 || fail "the updater refused it: $(cat "$scratch/out")"
grep -q '\[  PASSED  \] 1 test' "$scratch/out" || fail "the updater's check didn't run: $(cat "$scratch/out")"

[ $failures -eq 0 ] && echo "PASS" && exit 0
exit 1
