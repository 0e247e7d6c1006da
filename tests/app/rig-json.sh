#!/usr/bin/env bash
# Runs --rig-json and checks the document's shape: one line, sorted keys, every unit and parameter, the
# texts as UTF-8, and that each factory preset's stomp order starts with the gate.
#   rig-json.sh FRETVANE
set -u
out=$(mktemp)
trap 'rm -f "$out"' EXIT
FRETVANE_AUDIO=sim "$1" --rig-json >"$out" 2>/dev/null || { echo "FAIL: status $?"; exit 1; }
python3 - "$out" <<'PY'
import json, sys
raw = open(sys.argv[1], "rb").read()
failures = []
def check(cond, what):
    if not cond: failures.append(what)
check(raw.endswith(b"\n") and raw.count(b"\n") == 1, "not one line with a line feed")
check("Heel–Toe".encode() in raw and b"\\u" not in raw, "non-ASCII text escaped")
check(b"\\/" not in raw, "slashes escaped")
def sorted_keys(pairs):
    keys = [k for k, _ in pairs]
    check(keys == sorted(keys), "keys out of order: %s" % keys)
    return dict(pairs)
doc = json.loads(raw, object_pairs_hook=sorted_keys)
check(sorted(doc) == ["amp", "cab", "effects", "labels", "params", "presets", "stomps"], "top-level keys")
check([u["id"] for u in doc["stomps"]] == ["gate", "wah", "comp", "overdrive", "distortion", "fuzz", "boost", "octave"], "stomp ids")
check([u["id"] for u in doc["effects"]] == ["eq", "modulation", "delay", "reverb"], "effect ids")
check(all(not u["wide"] for u in doc["stomps"]) and all(u["wide"] for u in doc["effects"]), "wide flags")
check(doc["stomps"][0]["top"] == "#545e6e", "gate colour")
eq = doc["effects"][0]
check(eq["knobs"] == [] and [s["label"] for s in eq["sliders"]] == ["100", "330", "900", "2.4k", "6k", "LVL"], "eq sliders")
check(doc["effects"][1]["choice"]["key"] == "mod.mode", "modulation choice")
check(doc["amp"]["layout"] == [[6, 0, 3, 4, 9], [1, 7, 8, 2, 5]], "amp layout")
check(doc["cab"]["order"] == [4, 0, 1, 6, 5, 2, 7], "cab order")
check(len(doc["params"]) == 77 and sorted(p["id"] for p in doc["params"].values()) == list(range(77)), "77 params")
check(len(doc["presets"]) > 0, "no presets")
for p in doc["presets"]:
    check(len(p["raw"]) == 77, p["name"] + ": raw values")
    check(p["stomps"][0] == "gate" and len(p["stomps"]) == 8 and len(p["effects"]) == 4, p["name"] + ": orders")
    check("order.stomps" not in p["values"] and "input.gain" not in p["values"], p["name"] + ": keys")
    check(all(0 <= p["values"][k] <= 1 for k in ("amp.gain", "delay.time")), p["name"] + ": normalised")
for f in failures: print("FAIL:", f)
sys.exit(1 if failures else 0)
PY
