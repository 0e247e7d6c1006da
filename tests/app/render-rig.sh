#!/usr/bin/env bash
# Runs render_rig's forms as a person would: a list of what it knows, a render through a preset named by
# several words, and the mistakes it must refuse with a message that names what was wrong.
#   render-rig.sh RENDER_RIG
set -u
tool=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# run ARGS...: sets out, err and status.
run() {
  out=$("$tool" "$@" 2>"$scratch/err")
  status=$?
  err=$(cat "$scratch/err")
}

le32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }

label="--list"
run --list
[ "$status" -eq 0 ] || fail "$label: status $status"
printf '%s\n' "$out" | grep -qx "  Chorus Clean" || fail "$label: no preset line for Chorus Clean"
printf '%s\n' "$out" | grep -Eq "^  input\.gain +-24 to 24 dB, default 0$" || fail "$label: no range for input.gain"
[ "$(printf '%s\n' "$out" | grep -Ec '^  [a-z0-9]+\.[A-Za-z0-9.]+ ')" -eq 77 ] || fail "$label: not 77 parameters"

# Four seconds of pluck and the default three seconds of tail, stereo float: 7 * 48000 frames of 8 bytes.
label="pluck through a two-word preset"
run pluck "$scratch/out.wav" Chorus Clean delay.mix=0.3
[ "$status" -eq 0 ] || fail "$label: status $status ($err)"
size=$(stat -c %s "$scratch/out.wav" 2>/dev/null || echo 0)
[ "$size" -eq $((58 + 7 * 48000 * 8)) ] || fail "$label: $size bytes"
[ "$(le32 "$scratch/out.wav" 46)" = $((7 * 48000)) ] || fail "$label: frame count in the header"
case "$out" in "336000 frames at 48000 Hz; peak "*) ;; *) fail "$label: printed '$out'" ;; esac

label="--tail"
run pluck "$scratch/short.wav" --tail 0.5 Chorus Clean
[ "$status" -eq 0 ] || fail "$label: status $status ($err)"
[ "$(le32 "$scratch/short.wav" 46)" = $((9 * 24000)) ] || fail "$label: frame count in the header"

# The rendered file plays back through the renderer.
label="a rendered file as input"
run "$scratch/short.wav" "$scratch/again.wav" --tail 0
[ "$status" -eq 0 ] || fail "$label: status $status ($err)"

# Every factory preset into a folder that isn't there yet: it is made, parents and all.
label="--all-presets into a new folder"
run pluck --all-presets "$scratch/presets/all" --tail 0
[ "$status" -eq 0 ] || fail "$label: status $status ($err)"
presets=$("$tool" --list | sed -n '/^factory presets/,/^parameters/p' | grep -c '^  ')
[ "$(ls "$scratch/presets/all" | grep -c '\.wav$')" -eq "$presets" ] || fail "$label: $(ls "$scratch/presets/all" | wc -l) files for $presets presets"
[ "$(printf '%s\n' "$out" | grep -c ' peak ')" -eq "$presets" ] || fail "$label: printed '$out'"

# Mistakes: status and the message's words.
while IFS='|' read -r name expected_status expected_err args; do
  label=$name
  # shellcheck disable=SC2086
  eval "run $args"
  [ "$status" -eq "$expected_status" ] || fail "$label: status $status, expected $expected_status"
  case "$err" in *"$expected_err"*) ;; *) fail "$label: error '$err' lacks '$expected_err'" ;; esac
done <<CASES
not a number|1|delay.mix needs a finite number, not "abc"|pluck "$scratch/x.wav" delay.mix=abc
not finite|1|input.gain needs a finite number, not "nan"|pluck "$scratch/x.wav" input.gain=nan
too big for a float|1|input.gain needs a finite number, not "1e999"|pluck "$scratch/x.wav" input.gain=1e999
number and junk|1|input.gain needs a finite number, not "3dB"|pluck "$scratch/x.wav" input.gain=3dB
unknown key|1|no parameter "delay.wet"|pluck "$scratch/x.wav" delay.wet=1
unknown preset|1|no factory preset named "Chorus Muddy"|pluck "$scratch/x.wav" Chorus Muddy
missing input|1|can't read $scratch/none.wav|"$scratch/none.wav" "$scratch/x.wav"
output folder missing|1|can't create $scratch/no/x.wav|pluck "$scratch/no/x.wav"
bad tail|2|--tail takes seconds|pluck "$scratch/x.wav" --tail soon
no output|2|usage: render_rig|pluck
--all-presets without a folder|2|usage: render_rig|pluck --all-presets
--all-presets into a file|1|can't make the folder $scratch/out.wav/in|pluck --all-presets "$scratch/out.wav/in"
CASES

[ "$failures" -eq 0 ] && echo "render_rig: all checks passed"
exit $((failures > 0))
