#!/usr/bin/env bash
# Runs `fretvane --sheet-of` on the Guitar Pro and sheet fixtures and checks what it prints, its failure
# messages and its exit statuses.
#   sheet-of.sh FRETVANE DATA_DIR
set -u
app=$1
data=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Nothing of the user's settings reaches the tool.
export XDG_CONFIG_HOME="$scratch/config" HOME="$scratch" LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE=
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

expect_line() { # N TEXT: line N (from 1) of the output
  local got
  got=$(printf '%s\n' "$out" | sed -n "$1p")
  [ "$got" = "$2" ] || fail "$label: line $1 is '$got', expected '$2'"
}

expect_success() {
  [ "$status" -eq 0 ] || fail "$label: status $status ($err)"
  [ -z "$err" ] || fail "$label: wrote to standard error: $err"
}

expect_failure() { # MESSAGE [STDOUT]
  [ "$status" -eq 1 ] || fail "$label: status $status, expected 1"
  [ "$err" = "$1" ] || fail "$label: error '$err', expected '$1'"
  [ "$out" = "${2:-}" ] || fail "$label: printed '$out' before failing"
}

# Every fixture opens; its song line gives the bars ("1 bar", "2 bars") and tempo the file holds.
declare -A bars=(
  [accentuations]=1 [dead]=1 [effects]=32 [hammer]=2 [other-effects]=6 [ranges]=3
  [repeat-close-multi]=3 [score-info]=5 [serenade]=78 [timer-v8]=9 [bends]=2 [vibrato]=1
)
for file in "$data"/guitarpro/*.gp "$data"/guitarpro/*.gp[x345]; do
  name=$(basename "$file")
  label=$name
  run --sheet-of "$file"
  expect_success
  song=${name%.*}
  tempo=120
  [ "$song" = serenade ] && tempo=94
  first=$(printf '%s\n' "$out" | head -n 1)
  counted="${bars[$song]} bars"
  [ "${bars[$song]}" = 1 ] && counted="1 bar"
  case "$first" in
    *": $counted, $tempo bpm, tracks: 1. "*) ;;
    *) fail "$label: song line '$first'" ;;
  esac
  expect_line 2 "tempo $tempo, beats in a bar $([ "$song" = serenade ] && echo 6 || echo 4)"
done

label="serenade.gp5"
run --sheet-of "$data/guitarpro/serenade.gp5"
expect_line 1 "Serenade to a Dream / Suidakra: 78 bars, 94 bpm, tracks: 1. Lead (6 strings), 2. Rhythm (6 strings), 3. Bass (4 strings), 4. Keyboard (6 strings)"
expect_line 3 "progression: -"
case "$(printf '%s\n' "$out" | sed -n 4p)" in
  "sheet: Serenade to a Dream by Suidakra, "*" tab blocks, chords ") ;;
  *) fail "$label: sheet line" ;;
esac
expect_line 5 "{title: Serenade to a Dream}"
expect_line 7 "{comment: Lead · D G C F A D}"

label="serenade.gp5 --gp-track 3"
run --sheet-of "$data/guitarpro/serenade.gp5" --gp-track 3
expect_success
expect_line 7 "{comment: Bass · D G C F}"
expect_line 9 "   Bass Tune down 1 step"
expect_line 10 "F|--------------|---------------|---------------|---------------|"
expect_line 11 "C|-0------------|-0----------0--|-0----------0--|---------------|"

# A value that is no whole number leaves the song's default track (the lead) in use; a number that names
# no track fails after the song line.
song_line=$(printf '%s\n' "$out" | head -n 1)
for n in x 1.5 "" " 2" "2 " 0x2; do
  label="--gp-track '$n'"
  run --sheet-of "$data/guitarpro/serenade.gp5" --gp-track "$n"
  expect_success
  expect_line 7 "{comment: Lead · D G C F A D}"
done
for n in 0 -3 -0 5 99999999999999999999; do
  label="--gp-track $n"
  run --sheet-of "$data/guitarpro/serenade.gp5" --gp-track "$n"
  expect_failure "no fretted track" "$song_line"
done
label="--gp-track +2"
run --sheet-of "$data/guitarpro/serenade.gp5" --gp-track +2
expect_success
expect_line 7 "{comment: Rhythm · D G C F A D}"

label="hammer.gp4"
run --sheet-of "$data/guitarpro/hammer.gp4"
expect_success
expected=" / : 2 bars, 120 bpm, tracks: 1. Track 1 (6 strings)
tempo 120, beats in a bar 4
progression: -
sheet: - by -, 1 tab block, chords 
e|-------------------------|-----------------------------------|
B|-1-----2-----------------|-----------------------------------|
G|-3h----4----9h-----10----|-13h----14h----15-----19h----20----|
D|------------11h----12----|-----------------------------------|
A|-5h----6-----------------|-----------------------------------|
E|-7h----8-----------------|-16h----17-----18h-----------------|"
[ "$out" = "$expected" ] || fail "$label: printed
$out"

label="effects.gp5"
run --sheet-of "$data/guitarpro/effects.gp5"
expect_line 3 "progression: C"
expect_line 4 "sheet: Effects by -, 16 tab blocks, chords C"

# Text sheets.
label="western.utf8.cho"
run --sheet-of "$data/sheets/western.utf8.cho"
expect_success
expect_line 1 "tempo 96, beats in a bar 3"
expect_line 2 "progression: C | G/B | Am | F"
expect_line 3 "sheet: Café “Noël” by Zoë Müller, 0 tab blocks, chords C G/B Am F"
expect_line 4 "{title: Café “Noël”}"

label="plain sheet"
printf '[C]la la [G]la\n[C]la\n' >"$scratch/plain.txt"
run --sheet-of "$scratch/plain.txt"
expect_success
expect_line 1 "tempo -, beats in a bar -"
expect_line 2 "progression: -"
expect_line 3 "sheet: - by -, 0 tab blocks, chords C G"
expect_line 4 "[C]la la [G]la"

# What the file says is shown, never obeyed by the terminal: an escape sequence in the title or a lyric
# (one that re-titles the window and one that turns the text red) and a bell come out as U+FFFD; the
# sheet's line breaks stay.
label="control characters"
printf '{title: Evil\033]0;pwned\007 Song}\n{artist: \033[31mRed}\n[C]la\tla \033[2Jgone\r\n' >"$scratch/evil.cho"
run --sheet-of "$scratch/evil.cho"
expect_success
if printf '%s' "$out" | LC_ALL=C grep -q "$(printf '[\001-\010\013-\037\177]')"; then
  fail "$label: control characters reach the terminal: $(printf '%s' "$out" | od -c | head -5)"
fi
expect_line 3 "sheet: Evil�]0;pwned� Song by �[31mRed, 0 tab blocks, chords C"
expect_line 6 "[C]la    la �[2Jgone"

# Failures.
label="missing file"
run --sheet-of "$scratch/missing.gp5"
expect_failure "can't read $scratch/missing.gp5: No such file or directory"
label="not a Guitar Pro file"
printf '{title: not a score}\n[C]la la la la la la la la\n' >"$scratch/song.GP"
run --sheet-of "$scratch/song.GP"
expect_failure "can't read $scratch/song.GP: not a Guitar Pro file"
label="cut short"
head -c 5000 "$data/guitarpro/serenade.gp5" >"$scratch/cut.gp5"
run --sheet-of "$scratch/cut.gp5"
expect_failure "can't read $scratch/cut.gp5: the file is damaged or cut short"
label="unknown version with control characters"
{ printf '\030FICHIER GUITAR PRO v9.\0\033[31m'; head -c 100 /dev/zero; } >"$scratch/v9.gp5"
run --sheet-of "$scratch/v9.gp5"
case "$err" in
  "can't read $scratch/v9.gp5: a Guitar Pro version this reader does not know ("*")")
    if printf '%s' "$err" | LC_ALL=C grep -q "$(printf '[\001-\037]')"; then fail "$label: control characters in '$err'"; fi ;;
  *) fail "$label: error '$err'" ;;
esac
label="too big"
truncate -s 64000001 "$scratch/huge.gpx"
run --sheet-of "$scratch/huge.gpx"
expect_failure "can't read $scratch/huge.gpx: larger than the 64 MB limit"
truncate -s 1000001 "$scratch/huge.txt"
run --sheet-of "$scratch/huge.txt"
expect_failure "can't read $scratch/huge.txt: larger than the 1 MB limit for text"
label="binary text"
printf 'la\0la' >"$scratch/nul.cho"
run --sheet-of "$scratch/nul.cho"
expect_failure "can't read $scratch/nul.cho: not a text file"

# The flag without its value runs nothing.
label="flag without value"
run --sheet-of
[ "$status" -eq 0 ] && [ -z "$out" ] && [ -z "$err" ] || fail "$label: status $status, printed '$out' '$err'"

# The usage text, and flags the program does not know.
label="--help"
run --help
expect_success
case "$out" in
  "usage: fretvane "*) ;;
  *) fail "$label: printed '$out'" ;;
esac
for flag in --no-audio --sheet-of --gp-track --snapshot --gallery; do
  printf '%s\n' "$out" | grep -q -- "^ *$flag" || fail "$label: no line for $flag"
done
label="--help among other flags"
run --sheet-of "$data/guitarpro/hammer.gp4" --help
expect_success
case "$out" in "usage: fretvane "*) ;; *) fail "$label: printed '$out'" ;; esac
for args in "--frobnicate" "--sheet-of $data/guitarpro/hammer.gp4 --gp-trak 1" "--no-audio --Help"; do
  label="unknown flag in '$args'"
  # shellcheck disable=SC2086
  run $args
  [ "$status" -eq 2 ] || fail "$label: status $status"
  [ -z "$out" ] || fail "$label: printed '$out'"
  case "$err" in "fretvane: unknown option --"*) ;; *) fail "$label: error '$err'" ;; esac
done
label="a value that looks like a flag is still the value"
run --sheet-of --weird
expect_failure "can't read --weird: No such file or directory"

[ "$failures" -eq 0 ] && echo "sheet-of: all checks passed"
exit $((failures > 0))
