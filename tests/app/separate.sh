#!/usr/bin/env bash
# Runs `fretvane --separate` with the built-in separator on stereo tones it writes itself and checks what
# it prints, the mixes it writes, its failure messages and its exit statuses; then with the tiny stem
# models of the test data when the stem model runtime sits beside the program.
#   separate.sh FRETVANE DATA
set -u
app=$1
data=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" HOME="$scratch" LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE=
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

run() {
  out=$("$app" "$@" 2>"$scratch/err")
  status=$?
  err=$(cat "$scratch/err")
}

expect_success() {
  [ "$status" -eq 0 ] || fail "$label: status $status ($err)"
  [ -z "$err" ] || fail "$label: wrote to standard error: $err"
}

expect_failure() { # MESSAGE
  [ "$status" -eq 1 ] || fail "$label: status $status, expected 1"
  [ "$err" = "$1" ] || fail "$label: error '$err', expected '$1'"
}

# wav.py write FILE KIND: 4 s at 44,100 Hz, 16-bit stereo. "stereo": a 440 Hz tone in both channels
# (the centre) and a 660 Hz tone in the left only; "mono": the centre tone alone.
# wav.py level FILE FREQ CHANNEL: the tone's amplitude as a share of full scale, away from the edges.
cat >"$scratch/wav.py" <<'PY'
import math, struct, sys, wave
if sys.argv[1] == "write":
    rate, frames = 44100, 4 * 44100
    data = bytearray()
    for i in range(frames):
        c = 0.3 * math.sin(2 * math.pi * 440 * i / rate)
        l = 0.3 * math.sin(2 * math.pi * 660 * i / rate) if sys.argv[3] == "stereo" else 0
        data += struct.pack("<hh", int(32767 * (c + l)), int(32767 * c))
    with wave.open(sys.argv[2], "wb") as w:
        w.setnchannels(2); w.setsampwidth(2); w.setframerate(rate); w.writeframes(bytes(data))
else:
    w = wave.open(sys.argv[2])
    rate, frames = w.getframerate(), w.getnframes()
    assert w.getnchannels() == 2 and w.getsampwidth() == 2
    s = struct.unpack("<%dh" % (2 * frames), w.readframes(frames))
    freq, ch = float(sys.argv[3]), int(sys.argv[4])
    re = im = 0.0
    for i in range(rate // 2, frames - rate // 2):
        x = s[2 * i + ch]
        re += x * math.cos(2 * math.pi * freq * i / rate)
        im += x * math.sin(2 * math.pi * freq * i / rate)
    print("%.3f" % (2 * math.hypot(re, im) / (frames - rate) / 32768))
PY
level() { python3 "$scratch/wav.py" level "$@"; }
near() { # LABEL VALUE LOW HIGH
  python3 -c "import sys; sys.exit(0 if $3 <= $2 <= $4 else 1)" || fail "$1: $2 is not within $3...$4"
}

track=$scratch/tones.wav
python3 "$scratch/wav.py" write "$track" stereo
python3 "$scratch/wav.py" write "$scratch/mono.wav" mono

label="take the lead out"
run --separate "$track" --out "$scratch/off.wav"
expect_success
first=$(printf '%s\n' "$out" | sed -n 1p)
[[ "$first" =~ ^"Built-in (centre of the mix) split 4.0 s of audio into lead in "[0-9]+\.[0-9]" s"$ ]] ||
  fail "$label: summary '$first'"
[[ "$(printf '%s\n' "$out" | sed -n 2p)" =~ ^"  lead: "[0-9]+\.[0-9]" dB under the whole mix"$ ]] ||
  fail "$label: dB line '$(printf '%s\n' "$out" | sed -n 2p)'"
[ "$(printf '%s\n' "$out" | sed -n 3p)" = "wrote $scratch/off.wav" ] || fail "$label: no wrote line: $out"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 3 ] || fail "$label: printed '$out'"
near "$label: centre left" "$(level "$scratch/off.wav" 440 0)" 0 0.02
near "$label: centre right" "$(level "$scratch/off.wav" 440 1)" 0 0.02
near "$label: the left tone" "$(level "$scratch/off.wav" 660 0)" 0.28 0.32

label="lower the lead"
run --separate "$track" --lower --out "$scratch/lower.wav"
expect_success
near "$label: a quarter of the centre" "$(level "$scratch/lower.wav" 440 1)" 0.065 0.085
near "$label: the left tone" "$(level "$scratch/lower.wav" 660 0)" 0.28 0.32

label="lower without a file"
run --separate "$track" --lower
expect_success
[ "$(printf '%s\n' "$out" | wc -l)" -eq 2 ] || fail "$label: printed '$out'"

label="stems the separator does not make"
run --separate "$track" --stems drums,bass --out "$scratch/drums.wav"
expect_success
[[ "$(printf '%s\n' "$out" | sed -n 1p)" == *" into lead in "* ]] || fail "$label: summary '$out'"
run --separate "$track" --stems ,, --out "$scratch/none.wav"
expect_success
cmp -s "$scratch/drums.wav" "$scratch/none.wav" || fail "$label: the two untouched mixes differ"
near "$label: the centre stays" "$(level "$scratch/none.wav" 440 1)" 0.29 0.31

label="missing file"
run --separate "$scratch/nothing.wav"
expect_failure "can't read $scratch/nothing.wav"
[ -z "$out" ] || fail "$label: printed '$out'"

label="mono"
run --separate "$scratch/mono.wav"
[ "$status" -eq 1 ] || fail "$label: status $status"
[[ "$err" == "separation failed: "* ]] || fail "$label: error '$err'"

label="unwritable output"
run --separate "$track" --out "$scratch/no/such/folder/mix.wav"
expect_failure "can't write $scratch/no/such/folder/mix.wav"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 2 ] || fail "$label: the lines before the failure: '$out'"

label="a model that does not load"
run --separate "$track" --stem-model "$scratch/model.pt"
[ "$status" -eq 1 ] || fail "$label: status $status"
[[ "$err" == "can't use the model: "* ]] || fail "$label: error '$err'"

if [ -f "$(dirname "$app")/libfvtorch.so" ]; then
  label="a stem model"
  run --separate "$track" --stem-model "$data/stems/stacked4.pt" --stems vocals,drums --out "$scratch/model.wav"
  expect_success
  [[ "$(printf '%s\n' "$out" | sed -n 1p)" =~ ^"stacked4 split 4.0 s of audio into vocals, lead, bass, drums, other in " ]] ||
    fail "$label: summary '$out'"
  [ "$(printf '%s\n' "$out" | wc -l)" -eq 7 ] || fail "$label: printed '$out'"
  # The model's vocals are 1/16 of the track and its drums half: what is left is 7/16 of it.
  near "$label: the centre" "$(level "$scratch/model.wav" 440 1)" 0.125 0.138
  near "$label: the left tone" "$(level "$scratch/model.wav" 660 0)" 0.125 0.138

  label="a model the separator refuses"
  run --separate "$track" --stem-model "$data/stems/narrow.pt"
  expect_failure "can't use the model: The model's input isn't stereo audio of a fixed length."

  label="a file that is no model"
  printf 'not a model\n' >"$scratch/notes.pt"
  run --separate "$track" --stem-model "$scratch/notes.pt"
  [ "$status" -eq 1 ] || fail "$label: status $status"
  [[ "$err" == "can't use the model: "?* ]] || fail "$label: error '$err'"
fi

[ "$failures" -eq 0 ] && echo "separate: all checks passed"
exit $((failures > 0))
