#!/usr/bin/env bash
# Reads README.md as a new user would: clones this checkout (its last commit) into a folder of its own and
# runs there, in the README's order, the commands the README shows, checking what the README says each
# one does. It builds everything and runs every test once, so it takes as long as a first `./dev test`
# (less where ccache has built Fretvane before); it is not part of `./dev test`.
#   ./dev readme-check [FOLDER]      (FOLDER defaults to build/readme-check; it is emptied first)
# Left out, since they change the machine itself rather than the checkout: `sudo modprobe`, the sound
# server's start-up files. `./dev test --busy`, `./dev bench`, `./dev fuzz` and `./dev sanitize` run only
# with FRETVANE_README_LONG=1. FRETVANE_README_QUICK=1 builds the program and the tools but no tests, and
# leaves out the steps that run them (`./dev test`, the faces drawn by views_tests). Ends with status 1
# when anything the README says doesn't hold.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$here/build/readme-check}
case "$work" in /*) ;; *) work=$PWD/$work ;; esac
clone=$work/Fretvane
scratch=$work/scratch
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
step() { echo "== $*"; }

# Every command line of the README's code blocks is one this script runs (kept in step with the README).
step "the README's commands are all here"
while IFS= read -r line; do
  grep -qF -- "$line" "$0" || fail "the README shows a command this script doesn't run: $line"
done < <(awk '/^ *```/ {inside = !inside; next} inside' "$here/README.md" |
  sed 's/^ *//; s/ *#.*$//; s/ *\\$//' | grep -E '^(\./dev|build/|QT_QPA_PLATFORM|fretvane|~/)' | sort -u)

rm -rf "$work"
mkdir -p "$work" "$scratch"
step "a fresh clone"
git clone --quiet "$here" "$clone" || {
  echo "FAIL: can't clone $here"
  exit 1
}
cd "$clone" || exit 1
# The user's own settings, data and installs stay out of it: a home of the check's own. The compiler
# cache stays the user's (its settings and its files), or the home of the check's own would start an
# empty one and compile everything again.
if command -v ccache >/dev/null; then
  CCACHE_DIR=${CCACHE_DIR:-$(ccache -k cache_dir)}
  export CCACHE_DIR
  for conf in "${XDG_CONFIG_HOME:-$HOME/.config}/ccache/ccache.conf" "$HOME/.ccache/ccache.conf"; do
    [ -f "$conf" ] && export CCACHE_CONFIGPATH=${CCACHE_CONFIGPATH:-$conf} && break
  done
fi
export HOME=$scratch/home
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
mkdir -p "$HOME"
# What is printed doesn't depend on the machine's language.
export LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE=
unset QT_QPA_PLATFORM QT_SCALE_FACTOR FRETVANE_AUDIO
app=build/App/fretvane
tools=build/bench/tools

# run LABEL COMMAND...: runs it, keeping its standard output in $out, its standard error in $err and
# its status in $status.
run() {
  label=$1
  shift
  "$@" >"$scratch/out" 2>"$scratch/err" </dev/null
  status=$?
  out=$(cat "$scratch/out")
  err=$(cat "$scratch/err")
}
ok() { [ "$status" -eq 0 ] || fail "$label: status $status: $(tail -5 "$scratch/err")"; }
status_is() { [ "$status" -eq "$1" ] || fail "$label: status $status, the README says $1: $(tail -3 "$scratch/err")"; }
says() { printf '%s\n' "$out" | grep -qF -- "$1" || fail "$label: doesn't print '$1'"; }
errs() { printf '%s\n' "$err" | grep -qF -- "$1" || fail "$label: doesn't say '$1' on standard error"; }
exists() { for f in "$@"; do [ -s "$f" ] || fail "$label: no $f"; done; }
png_size() {
  python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$1" 2>/dev/null
}
png_is() { # FILE WxH
  [ "$(png_size "$1")" = "$2" ] || fail "$label: $1 is $(png_size "$1"), the README says $2"
}
# A window's picture: offscreen unless a display is asked for.
offscreen() { QT_QPA_PLATFORM=offscreen "$@"; }

# ---- Getting started ----
quick=${FRETVANE_README_QUICK:-0}
if [ "$quick" = 1 ]; then
  step "the program and the tools (quick: no tests)"
  { ./dev run --help && cmake --build build --target render_rig play_rig remote_client vn; } >"$work/build.log" 2>&1 ||
    fail "the build: status $? (see $work/build.log)"
else
  step "./dev test"
  ./dev test >"$work/dev-test.log" 2>&1 || fail "./dev test: status $? (see $work/dev-test.log)"
  grep -q '100% tests passed' "$work/dev-test.log" || fail "./dev test: not every test passed"
  grep -E 'tests passed|Total Test time' "$work/dev-test.log"
fi

step "what the build makes"
for f in build/App/fretvane build/bench/tools/render_rig build/bench/tools/play_rig \
  build/bench/tools/remote_client build/engine/libvn.a engine/include/vn_engine.h; do
  [ -e "$f" ] || fail "the build made no $f"
done
[ "$quick" = 1 ] ||
  echo "the build folder: $(du -sh build | cut -f1) (objects $(find build -name '*.o' -print0 | du -ch --files0-from=- | tail -1 | cut -f1), tests $(du -sh build/tests | cut -f1))"

step "./dev run --help"
run "./dev run --help" ./dev run --help
ok
case "$out" in "usage: fretvane "*) ;; *) fail "$label: prints '$(printf '%s' "$out" | head -1)'" ;; esac
for flag in --chords-of --separate --sheet-of --pack-info --self-test --sheet-test --meeting-check --rig-json \
  --update-test --stem-download-test --update-key --sign-update --snapshot --script; do
  says "  $flag"
done

step "./dev run --sheet-of song.cho > out.txt"
cp tests/data/sheets/page.utf8.cho song.cho
./dev run --sheet-of song.cho >out.txt 2>"$scratch/err"
status=$?
label="./dev run --sheet-of song.cho > out.txt"
ok
head -1 out.txt | grep -q '^tempo ' || fail "$label: out.txt begins '$(head -1 out.txt)', not with what Fretvane printed"
run "fretvane --sheet-of song.cho" "$app" --sheet-of song.cho
cmp -s out.txt "$scratch/out" || fail "$label: out.txt holds more than what Fretvane printed"

if [ "$quick" != 1 ]; then
step "./dev test -L app, ./dev test -R Chord (listed)"
run "./dev test -L app -N" ./dev test -L app -N
ok
listed=$(printf '%s\n' "$out" | grep -cE '^ *Test +#')
[ "$listed" -gt 0 ] || fail "$label: lists no test"
says ": app.sheet-of"
printf '%s\n' "$out" | grep -q ': engine\.\|EngineTest' && fail "$label: lists the engine's tests"
run "./dev test -R Chord -N" ./dev test -R Chord -N
ok
printf '%s\n' "$out" | grep -E '^ *Test +#' | grep -vq 'Chord' && fail "$label: lists a test without Chord"
fi

step "./dev format"
./dev format >/dev/null 2>&1 || fail "./dev format: status $?"
[ -z "$(git status --porcelain -- '*.cpp' '*.h' '*.c' '*.inc')" ] || fail "./dev format changed formatted sources"

# ---- The window ----
step "a window without a display"
run "fretvane without a display" env -u DISPLAY -u WAYLAND_DISPLAY "$app" --no-audio
status_is 1
[ -n "$err" ] || fail "$label: says nothing"

step "the window, offscreen"
run "fretvane --no-audio" offscreen "$app" --no-audio --script "1:shot;2:quit" --shots "$scratch/window"
ok
label="the window's first size"
png_is "$scratch/window/shot-1.png" 1280x960

step "snapshots"
run "--snapshot window.png" build/App/fretvane --snapshot window.png
ok
png_is window.png 2560x1912
run "--snapshot song.png --song --chords C,G,Am" build/App/fretvane --snapshot song.png --song --chords C,G,Am
ok
png_is song.png 2560x1912
cmp -s window.png song.png && fail "$label: the song page is the rig page"
for extra in --tone --tuner "--song --performance" "--preset 3"; do
  # shellcheck disable=SC2086
  run "--snapshot $extra" "$app" --snapshot "$scratch/extra.png" $extra
  ok
  exists "$scratch/extra.png"
  rm -f "$scratch/extra.png"
done

step "the window script"
if command -v xvfb-run >/dev/null; then
  # build/App/fretvane --no-audio --meeting --shots shots  (on a display: an X server of its own)
  run "the script on a display" xvfb-run -a -s "-screen 0 1920x1200x24" build/App/fretvane --no-audio --meeting --shots shots \
    --script "1:shot;1.5:key:53;2:click:1215,27;3:shot;4:quit"
  ok
  exists shots/shot-1.png shots/shot-1-2.png shots/shot-2.png shots/shot-2-2.png
  rm -rf shots
else
  fail "xvfb-run is missing (./dev test installs xvfb)"
fi
run "the script offscreen" env QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 build/App/fretvane --no-audio --meeting --shots shots \
  --script "1:shot;1.5:key:53;2:click:1215,27;3:shot;4:quit"
ok
exists shots/shot-1.png shots/shot-1-2.png shots/shot-2.png shots/shot-2-2.png
case "$(png_size shots/shot-1.png)" in 2560x*) ;; *) fail "$label: shot-1.png is $(png_size shots/shot-1.png), not two pixels a point" ;; esac
for start in --setup --update-ready; do
  run "$start" offscreen "$app" --no-audio "$start" --shots "$scratch/start$start" --script "1:shot;2:quit"
  ok
  exists "$scratch/start$start/shot-1-2.png"
done

# ---- Backing tracks ----
step "a song to play"
# C, Am, F and G, one a bar at 120 bpm, as a plucked triad a beat: a track whose chords can be found.
python3 - "$scratch/song.wav" <<'PY'
import math, struct, sys, wave
rate, frames = 22050, 22050 * 20
mix = [0.0] * frames
beat, lead = rate // 2, rate // 4
for b in range((frames - lead) // beat):
    root, third = [(0, 4), (9, 3), (5, 4), (7, 4)][(b // 4) % 4]
    low = 60 + root if root < 7 else 48 + root
    for k, n in enumerate([36 + root if root >= 5 else 48 + root, low, low + third, low + 7]):
        for h in (1, 2, 3):
            w, a, d = 2 * math.pi * 440 * 2 ** ((n - 69) / 12) * h / rate, (0.09 if k == 0 else 0.06) / h, math.exp(-(3.0 + h) / rate)
            for i in range(beat):
                mix[lead + b * beat + i] += a * math.sin(w * i)
                a *= d
# A little of it only on the left, so that the centre of the mix is not the whole track.
with wave.open(sys.argv[1], "wb") as out:
    out.setnchannels(2); out.setsampwidth(2); out.setframerate(rate)
    out.writeframes(b"".join(struct.pack("<hh", int(max(-1, min(1, x * 1.2)) * 30000), int(max(-1, min(1, x * 0.8)) * 30000)) for x in mix))
PY
run "--track FILE" offscreen "$app" --no-audio --track "$scratch/song.wav" --script "3:quit"
ok
[ -n "$(find "$HOME" -type f 2>/dev/null)" ] && fail "--no-audio: saved $(find "$HOME" -type f | head -3)"

step "stem models"
if [ -f build/App/libfvtorch.so ]; then
  run "--separate --stem-model" "$app" --separate "$scratch/song.wav" --stem-model tests/data/stems/stacked4.pt
  ok
  says "split 20.0 s of audio into"
else
  echo "(no stem model runtime in this build: --stem-model left out)"
fi

# ---- Developer commands ----
step "developer commands"
run "an unknown flag" "$app" --no-such-flag
status_is 2

run "--chords-of" "$app" --chords-of "$scratch/song.wav" --half --double
ok
case "$(printf '%s\n' "$out" | head -1)" in
  "120 bpm, 4 beats in a bar, "*" bars from "*" s, tuning "*" cents") ;;
  *) fail "$label: summary '$(printf '%s\n' "$out" | head -1)'" ;;
esac
[ "$(printf '%s\n' "$out" | sed -n 2p)" = "C | Am | F | G" ] || fail "$label: chords '$(printf '%s\n' "$out" | sed -n 2p)'"
says "half time:"
says "double time:"
run "--chords-of a missing file" "$app" --chords-of "$scratch/missing.wav"
status_is 1
[ "$err" = "can't read $scratch/missing.wav" ] || fail "$label: says '$err'"

run "--sheet-of a Guitar Pro file" "$app" --sheet-of "$(ls tests/data/guitarpro/*.gp5 | head -1)"
ok
printf '%s\n' "$out" | head -1 | grep -q ' bars\?, .* bpm, tracks: 1\. ' || fail "$label: first line '$(printf '%s\n' "$out" | head -1)'"
for value in 0 -3; do
  run "--gp-track $value" "$app" --sheet-of "$(ls tests/data/guitarpro/*.gp5 | head -1)" --gp-track "$value"
  status_is 1
  [ "$err" = "no fretted track" ] || fail "$label: says '$err'"
done
run "--gp-track x" "$app" --sheet-of "$(ls tests/data/guitarpro/*.gp5 | head -1)" --gp-track x
ok
printf 'some bytes\n' | head -c 5 >"$scratch/cut.gp5"
run "--sheet-of a damaged file" "$app" --sheet-of "$scratch/cut.gp5"
status_is 1
errs "can't read $scratch/cut.gp5: "
printf '{title: Bad\033]0;owned\007 song}\n[C]la la\n' >"$scratch/escape.cho"
run "--sheet-of escape sequences" "$app" --sheet-of "$scratch/escape.cho"
ok
printf '%s' "$out" | grep -q $'\033' && fail "$label: printed an escape character"
says "sheet: Bad�]0;owned� song by -"
printf '{title: Grid}\n{tempo: 96}\n{time: 3/4}\n{start_of_grid label="Progression"}\n| C . . | G/B . . | Am . . | F . . |\n{end_of_grid}\n' >"$scratch/grid.cho"
run "--sheet-of a progression grid" "$app" --sheet-of "$scratch/grid.cho"
ok
says "tempo 96, beats in a bar 3"
says "progression: "

# A pack made of a folder of impulse responses, installed, listed and written out again.
mkdir -p "$scratch/My IRs"
python3 - "$scratch/My IRs/Room.wav" <<'PY'
import struct, sys, wave
with wave.open(sys.argv[1], "wb") as out:
    out.setnchannels(1); out.setsampwidth(2); out.setframerate(48000)
    out.writeframes(struct.pack("<h", 30000) + b"\0\0" * 479)
PY
run "--pack-info" "$app" --pack-info "$scratch/My IRs" --export "$scratch/My IRs.vanepack"
ok
says "by - (folder "
says "  IR Room"
says "exported to $scratch/My IRs.vanepack"
run "--pack-info --export over a file" "$app" --pack-info "$scratch/My IRs" --export "$scratch/My IRs.vanepack"
status_is 1

run "--separate" "$app" --separate "$scratch/song.wav" --lower --out "$scratch/lower.flac"
ok
says "Built-in (centre of the mix) split 20.0 s of audio into lead in "
says "  lead: "
says "wrote $scratch/lower.flac"
[ "$(head -c 4 "$scratch/lower.flac")" = "fLaC" ] || fail "$label: .flac is no FLAC file"
run "--separate --out .wav" "$app" --separate "$scratch/song.wav" --out "$scratch/without.wav"
ok
[ "$(head -c 4 "$scratch/without.wav")" = "RIFF" ] || fail "$label: .wav is no WAV file"
run "--separate mono" "$app" --separate "$scratch/My IRs/Room.wav"
status_is 1
[ "$err" = "separation failed: the track has no stereo difference" ] || fail "$label: says '$err'"

run "--rig-json" "$app" --rig-json
ok
printf '%s' "$out" | python3 -c 'import json, sys; d = json.load(sys.stdin); assert {"stomps", "amp", "cab", "effects", "params", "presets"} <= set(d)' ||
  fail "$label: not the rig as JSON"

run "--self-test" "$app" --self-test "$scratch/song.wav"
ok
[ "$(printf '%s\n' "$out" | tail -1)" = "ALL PASSED" ] || fail "$label: ends '$(printf '%s\n' "$out" | tail -1)'"
# The sheet self-check leaves its folder in the temporary folder: here one of the check's own.
mkdir -p "$scratch/tmp"
run "--sheet-test" env TMPDIR="$scratch/tmp" "$app" --sheet-test
ok
[ "$(printf '%s\n' "$out" | tail -1)" = "ALL PASSED" ] || fail "$label: ends '$(printf '%s\n' "$out" | tail -1)'"
ls -d "$scratch"/tmp/fretvane-sheet-test-* >/dev/null 2>&1 || fail "$label: left no folder in the temporary folder"
run "--update-test" "$app" --update-test
ok
says "ALL PASSED"
run "--stem-download-test" "$app" --stem-download-test
ok
says "ALL PASSED"
run "--stem-download-test --live" "$app" --stem-download-test --live
status_is 1
run "--meeting-check on the simulated devices" env FRETVANE_AUDIO=sim "$app" --meeting-check
ok
says "ALL PASSED"
run "a TMPDIR that names no folder" env TMPDIR="$scratch/no-such-folder" "$app" --stem-download-test
ok
errs "TMPDIR names no folder"

run "--update-key" "$app" --update-key --out update.key
ok
[ "$(printf '%s' "$out" | wc -c)" -eq 44 ] || fail "$label: prints '$out', not one public key"
[ "$(stat -c %a update.key)" = 600 ] || fail "$label: update.key is mode $(stat -c %a update.key)"
run "--update-key over a file" "$app" --update-key --out update.key
status_is 2
if [ -w /dev/full ]; then
  run "--update-key > /dev/full" sh -c "'$app' --update-key --out full.key >/dev/full"
  status_is 1
  [ -e full.key ] && fail "$label: left full.key"
fi

run "--snapshot --gallery" "$app" --snapshot gallery.png --gallery
ok
exists gallery.png

if [ "$quick" != 1 ]; then
step "the faces one by one"
run "views_tests AmpHead, Cabinet, PedalFaces" env FRETVANE_LOOK_DIR="$scratch/look" QT_QPA_PLATFORM=offscreen \
  build/tests/views_tests --gtest_filter='AmpHead*:Cabinet*:PedalFaces*'
ok
ls "$scratch/look"/*.png >/dev/null 2>&1 || fail "$label: no pictures in the folder"
run "views_tests the settings window" env FRETVANE_LOOK_DIR="$scratch/look" QT_QPA_PLATFORM=offscreen \
  build/tests/views_tests --gtest_filter='AudioSettingsViewTest.Pictures'
ok
ls "$scratch/look"/settings-*.png >/dev/null 2>&1 || fail "$label: no settings-*.png"
fi

step "render_rig"
run "render_rig --list" build/bench/tools/render_rig --list
ok
says "Chorus Clean"
says "delay.mix"
run "render_rig pluck" build/bench/tools/render_rig pluck out.wav Chorus Clean delay.mix=0.3
ok
[ "$(head -c 4 out.wav)" = "RIFF" ] || fail "$label: out.wav is no WAV file"
cp out.wav in.wav
run "render_rig in.wav" build/bench/tools/render_rig in.wav out.wav --tail 6 Ambient Swells
ok
run "render_rig --all-presets" build/bench/tools/render_rig pluck --all-presets FOLDER
ok
[ "$(ls FOLDER/*.wav 2>/dev/null | wc -l)" -gt 1 ] || fail "$label: FOLDER holds $(ls FOLDER | wc -l) files"

# ---- Installing and updating ----
step "./dev release, ./dev install"
run "./dev release" ./dev release
ok
archive=$(printf '%s\n' "$out" | tail -1)
case "$archive" in build/release/Fretvane-*-"$(git rev-list --count HEAD)".zip) ;; *) fail "$label: made '$archive'" ;; esac
exists build/release/Fretvane/bin/fretvane build/release/Fretvane/release.json "$archive"
run "--sign-update" build/App/fretvane --sign-update "$archive" --key update.key
# A key made here is none the program ships with: the signature is made, the check against the shipped
# keys refuses it with status 2.
status_is 2
run "./dev install" ./dev install
ok
exists "$HOME/.local/lib/fretvane/current/bin/fretvane" "$HOME/.local/lib/fretvane/current/release.json" \
  "$HOME/.local/share/applications/fretvane.desktop"
[ -L "$HOME/.local/bin/fretvane" ] || fail "$label: no launcher ~/.local/bin/fretvane"
run "~/.local/bin/fretvane --update-test" ~/.local/bin/fretvane --update-test
ok
says "ALL PASSED"
run "./dev install ROOT" ./dev install "$scratch/root"
ok
exists "$scratch/root/current/bin/fretvane"

# ---- Sound ----
step "play_rig and remote_client"
run "play_rig (simulated devices)" env FRETVANE_AUDIO=sim build/bench/tools/play_rig
ok
[ -n "$out" ] || fail "$label: lists nothing"
run "play_rig --seconds 2" env FRETVANE_AUDIO=sim build/bench/tools/play_rig --seconds 2
ok
# remote_client --code 0042 [--device NAME] [HOST:PORT], here with no desktop at that address.
run "remote_client --code 0042 127.0.0.1:1" timeout 60 build/bench/tools/remote_client --code 0042 127.0.0.1:1
status_is 1
errs "Connection refused"

# ---- The long ones ----
if [ "${FRETVANE_README_LONG:-0}" = 1 ]; then
  step "./dev test --busy"
  ./dev test --busy >"$work/busy.log" 2>&1 || fail "./dev test --busy: status $?"
  step "./dev bench"
  ./dev bench >"$work/bench.log" 2>&1 || fail "./dev bench: status $?"
  step "./dev fuzz 10"
  ./dev fuzz 10 >"$work/fuzz.log" 2>&1 || fail "./dev fuzz: status $?"
  step "./dev sanitize"
  ./dev sanitize >"$work/sanitize.log" 2>&1 || fail "./dev sanitize: status $?"
fi

echo
if [ "$failures" -eq 0 ]; then
  echo "readme-check: everything the README says held"
  exit 0
fi
echo "readme-check: $failures things the README says didn't hold"
exit 1
