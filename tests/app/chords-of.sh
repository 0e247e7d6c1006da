#!/usr/bin/env bash
# Runs `fretvane --chords-of` on a song of four chords it writes itself and checks what it prints, its
# failure messages and its exit statuses.
#   chords-of.sh FRETVANE
set -u
app=$1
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
  [ -z "$out" ] || fail "$label: printed '$out' before failing"
}

# song.py FILE SECONDS [silent]: C, Am, F and G, one a bar at 120 bpm in 4/4 from 0.25 s, each beat
# struck as a plucked triad over its root an octave or two down; 22,050 Hz 16-bit stereo. "silent": the
# same length of silence.
cat >"$scratch/song.py" <<'PY'
import math, struct, sys, wave
rate, seconds = 22050, float(sys.argv[2])
frames = int(seconds * rate)
mix = [0.0] * frames
beat, lead = int(0.5 * rate), int(0.25 * rate)
chords = [(0, 4), (9, 3), (5, 4), (7, 4)]  # root pitch class, third in semitones
for b in range((frames - lead) // beat if len(sys.argv) < 4 else 0):
    root, third = chords[(b // 4) % 4]
    low = 60 + root if root < 7 else 48 + root
    for k, n in enumerate([36 + root if root >= 5 else 48 + root, low, low + third, low + 7]):
        for h in (1, 2, 3):
            w, a, d = 2 * math.pi * 440 * 2 ** ((n - 69) / 12) * h / rate, (0.09 if k == 0 else 0.06) / h, math.exp(-(3.0 + h) / rate)
            start = lead + b * beat
            for i in range(beat):
                mix[start + i] += a * math.sin(w * i)
                a *= d
with wave.open(sys.argv[1], "wb") as out:
    out.setnchannels(2); out.setsampwidth(2); out.setframerate(rate)
    out.writeframes(b"".join(struct.pack("<hh", v, v) for v in (int(max(-1, min(1, x)) * 32000) for x in mix)))
PY
python3 "$scratch/song.py" "$scratch/four chords.wav" 20 || exit 1
python3 "$scratch/song.py" "$scratch/silent.wav" 20 silent || exit 1

label="four chords"
run --chords-of "$scratch/four chords.wav"
expect_success
case "$(printf '%s\n' "$out" | head -n 1)" in
  "120 bpm, 4 beats in a bar, "*" bars from 0."[0-9][0-9]" s, tuning "[+-][0-9]*" cents") ;;
  *) fail "$label: summary '$(printf '%s\n' "$out" | head -n 1)'" ;;
esac
text=$(printf '%s\n' "$out" | tail -n +2)
[ "$(printf '%s\n' "$text" | head -n 1)" = "C | Am | F | G" ] || fail "$label: text '$text'"
bars=$(printf '%s\n' "$out" | head -n 1 | sed -n 's/.* beats in a bar, \([0-9]*\) bars from .*/\1/p')
lines=$(printf '%s\n' "$text" | wc -l)
plain=$out
[ "$lines" -eq $(((bars + 3) / 4)) ] || fail "$label: $bars bars on $lines lines"

label="four chords --double --half"
run --chords-of "$scratch/four chords.wav" --double --half
expect_success
half=$(printf '%s\n' "$out" | grep -n '^half time:$' | cut -d: -f1)
double=$(printf '%s\n' "$out" | grep -n '^double time:$' | cut -d: -f1)
[ -n "$half" ] && [ -n "$double" ] && [ "$half" -lt "$double" ] || fail "$label: blocks at '$half' and '$double'"
[ "$(printf '%s\n' "$out" | sed -n "$((half + 1))p")" = "C Am | F G | C Am | F G" ] || fail "$label: half time"
[ "$(printf '%s\n' "$out" | sed -n "$((double + 1))p")" = "C | % | Am | %" ] || fail "$label: double time"
[ "$(printf '%s\n' "$out" | head -n "$((half - 1))")" = "$plain" ] ||
  fail "$label: the summary and text change with the blocks"

label="four chords --double"
run --chords-of "$scratch/four chords.wav" --double
expect_success
printf '%s\n' "$out" | grep -q '^half time:$' && fail "$label: a half-time block"
printf '%s\n' "$out" | grep -q '^double time:$' || fail "$label: no double-time block"

# Failures.
label="silence"
run --chords-of "$scratch/silent.wav"
expect_failure "no steady beat found"
label="a text file"
printf 'C | Am | F | G\n' >"$scratch/notes.txt"
run --chords-of "$scratch/notes.txt"
expect_failure "can't read $scratch/notes.txt"
label="missing file"
run --chords-of "$scratch/missing.wav"
expect_failure "can't read $scratch/missing.wav"
label="cut short"
head -c 44 "$scratch/four chords.wav" >"$scratch/header.wav"
run --chords-of "$scratch/header.wav"
[ "$status" -eq 1 ] || fail "$label: status $status"

# The flag without its value runs nothing; the chord tool comes before the rig description.
label="flag without value"
run --chords-of
[ "$status" -eq 0 ] && [ -z "$out" ] && [ -z "$err" ] || fail "$label: status $status, printed '$out' '$err'"
label="before --rig-json"
run --rig-json --chords-of "$scratch/notes.txt"
expect_failure "can't read $scratch/notes.txt"

[ "$failures" -eq 0 ] && echo "chords-of: all checks passed"
exit $((failures > 0))
