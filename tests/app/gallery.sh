#!/usr/bin/env bash
# Runs `fretvane --snapshot FILE --gallery` and checks that it writes a PNG at scale 2, and that the
# gallery without a file, or with one it cannot write, fails with a message.
#   gallery.sh FRETVANE
set -u
app=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" HOME="$scratch" LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE=
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$scratch"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

"$app" --snapshot "$scratch/kit.png" --gallery 2>"$scratch/err"
status=$?
[ $status -eq 0 ] || fail "gallery: status $status: $(cat "$scratch/err")"
if [ -f "$scratch/kit.png" ]; then
  signature=$(od -An -tx1 -N8 "$scratch/kit.png" | tr -d ' \n')
  [ "$signature" = 89504e470d0a1a0a ] || fail "gallery: not a PNG ($signature)"
  # Width and height from the header, big-endian at bytes 16 and 20.
  width=$(od -An -tu1 -j16 -N4 "$scratch/kit.png" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
  height=$(od -An -tu1 -j20 -N4 "$scratch/kit.png" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
  [ "$width" -ge 1600 ] && [ $((width % 2)) -eq 0 ] || fail "gallery: width $width is not a sheet at scale 2"
  [ "$height" -ge 1200 ] && [ $((height % 2)) -eq 0 ] || fail "gallery: height $height is not a sheet at scale 2"
else
  fail "gallery: no file written"
fi

"$app" --gallery 2>"$scratch/err"
status=$?
[ $status -eq 1 ] || fail "gallery without a file: status $status"
grep -q -- "--gallery needs --snapshot FILE" "$scratch/err" || fail "gallery without a file: said '$(cat "$scratch/err")'"

"$app" --snapshot "$scratch/no/such/folder/kit.png" --gallery 2>"$scratch/err"
status=$?
[ $status -eq 1 ] || fail "unwritable file: status $status"
grep -q "couldn't write" "$scratch/err" || fail "unwritable file: said '$(cat "$scratch/err")'"

[ $failures -eq 0 ] && echo "gallery: all checks passed"
exit $((failures > 0))
