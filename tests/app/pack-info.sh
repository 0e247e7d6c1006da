#!/usr/bin/env bash
# Runs `fretvane --pack-info` on packs made here: a folder of impulse responses, a folder with a
# manifest, the pack file it exports, and packs that can't be installed.
#   pack-info.sh FRETVANE
set -u
app=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" HOME="$scratch" LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE=
# The tool's own scratch folders go here, so the test sees that none is left behind.
export TMPDIR="$scratch/tmp"
mkdir -p "$TMPDIR"
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# run ARGS...: sets out, err and status.
run() {
  out=$("$app" "$@" 2>"$scratch/err")
  status=$?
  err=$(cat "$scratch/err")
}

expect() { # EXPECTED-OUTPUT
  [ "$status" -eq 0 ] || fail "$label: status $status ($err)"
  [ -z "$err" ] || fail "$label: wrote to standard error: $err"
  [ "$out" = "$1" ] || fail "$label: printed
$out
expected
$1"
  [ -z "$(ls -A "$TMPDIR")" ] || fail "$label: left $(ls -A "$TMPDIR")"
}

expect_failure() { # MESSAGE
  [ "$status" -eq 1 ] || fail "$label: status $status, expected 1"
  [ "$err" = "$1" ] || fail "$label: error '$err', expected '$1'"
  [ -z "$out" ] || fail "$label: printed '$out'"
  [ -z "$(ls -A "$TMPDIR")" ] || fail "$label: left $(ls -A "$TMPDIR")"
}

label="folder of impulse responses"
mkdir -p "$scratch/Dry IRs/sub" "$scratch/Dry IRs/.hidden"
printf 'RIFF' >"$scratch/Dry IRs/Cab 10.wav"
printf 'RIFF' >"$scratch/Dry IRs/sub/cab 2.aiff"
printf 'RIFF' >"$scratch/Dry IRs/.hidden/secret.wav"
printf 'notes' >"$scratch/Dry IRs/notes.txt"
run --pack-info "$scratch/Dry IRs"
expect "Dry IRs by - (folder Dry IRs): 0 presets, 2 impulse responses
  IR cab 2
  IR Cab 10"

label="folder with a manifest, exported"
mkdir -p "$scratch/src/IRs"
printf 'RIFF room' >"$scratch/src/IRs/Room.wav"
cat >"$scratch/src/pack.json" <<'JSON'
{"name": "Warm Tones", "author": "Sam", "presets": [
  {"name": "Lead", "values": {"amp.gain": 0.7, "delay.mix": 0.2}, "ir": "./IRs/Room.wav"},
  {"name": "Clean"}]}
JSON
run --pack-info "$scratch/src" --export "$scratch/warm.vanepack"
expect "Warm Tones by Sam (folder Warm Tones): 2 presets, 1 impulse response
  preset Lead: 2 values, IR Room.wav
  preset Clean: 0 values, IR -
  IR Room
exported to $scratch/warm.vanepack"

label="the exported pack file"
run --pack-info "$scratch/warm.vanepack"
expect "Warm Tones copy by Sam (folder Warm Tones copy): 2 presets, 1 impulse response
  preset Lead: 2 values, IR Room.wav
  preset Clean: 0 values, IR -
  IR Room"
if command -v unzip >/dev/null; then
  unzip -tqq "$scratch/warm.vanepack" >/dev/null || fail "$label: unzip -t refuses it"
  [ "$(unzip -p "$scratch/warm.vanepack" IRs/Room.wav)" = "RIFF room" ] || fail "$label: the IR's bytes"
fi

label="one of each: the counts in the singular"
mkdir -p "$scratch/one/IRs"
printf 'RIFF hall' >"$scratch/one/IRs/Hall.wav"
printf '{"name": "Solo", "presets": [{"name": "Lead", "values": {"amp.gain": 0.5}, "ir": "IRs/Hall.wav"}]}' \
  >"$scratch/one/pack.json"
run --pack-info "$scratch/one"
expect "Solo by - (folder Solo): 1 preset, 1 impulse response
  preset Lead: 1 value, IR Hall.wav
  IR Hall"

label="exported twice"
run --pack-info "$scratch/warm.vanepack" --export "$scratch/again1.vanepack"
run --pack-info "$scratch/warm.vanepack" --export "$scratch/again2.vanepack"
cmp -s "$scratch/again1.vanepack" "$scratch/again2.vanepack" || fail "$label: the two files differ"

# An export never replaces what is already there, be it a track, a folder or a link to nowhere; nothing is
# installed or printed first.
printf 'RIFF a track' >"$scratch/track.wav"
mkdir -p "$scratch/taken"
ln -s "$scratch/nowhere" "$scratch/dangling"
for target in track.wav taken dangling; do
  label="export over $target"
  run --pack-info "$scratch/src" --export "$scratch/$target"
  expect_failure "can't install $scratch/src: $scratch/$target is already there"
done
[ "$(cat "$scratch/track.wav")" = "RIFF a track" ] || fail "export over track.wav: the track changed"
[ -d "$scratch/taken" ] && [ -z "$(ls -A "$scratch/taken")" ] || fail "export over taken: the folder changed"
[ ! -e "$scratch/nowhere" ] || fail "export over dangling: made the link's target"

# Names from the pack's files are shown, never obeyed by the terminal: control characters become U+FFFD.
label="control characters in names"
mkdir -p "$scratch/evil"
printf '{"name": "Evil\\u001b]0;pwned\\u0007 Pack", "author": "\\u001b[31mRed", "presets": [{"name": "Lead\\nFake line"}]}' \
  >"$scratch/evil/pack.json"
run --pack-info "$scratch/evil"
expect "Evil�]0;pwned� Pack by �[31mRed (folder Evil--0-pwned- Pack): 1 preset, 0 impulse responses
  preset Lead�Fake line: 0 values, IR -"

label="missing"
run --pack-info "$scratch/none.vanepack"
expect_failure "can't install $scratch/none.vanepack: it is not a pack file, ZIP archive or folder that can be read"
label="text file"
printf 'text' >"$scratch/text.vanepack"
run --pack-info "$scratch/text.vanepack"
expect_failure "can't install $scratch/text.vanepack: it is not a pack file, ZIP archive or folder that can be read"
label="nothing in it"
mkdir -p "$scratch/empty"
printf 'x' >"$scratch/empty/readme.txt"
run --pack-info "$scratch/empty"
expect_failure "can't install $scratch/empty: it holds no presets or impulse responses"
label="export that can't be written"
run --pack-info "$scratch/src" --export "$scratch/no/such/folder.vanepack"
[ "$status" -eq 1 ] || fail "$label: status $status"
case "$err" in "can't install $scratch/src: "?*) ;; *) fail "$label: error '$err'" ;; esac
[ -z "$(ls -A "$TMPDIR")" ] || fail "$label: left $(ls -A "$TMPDIR")"

[ "$failures" -eq 0 ] && echo "pack-info: all checks passed"
exit $((failures > 0))
