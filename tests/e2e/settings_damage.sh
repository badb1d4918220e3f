#!/usr/bin/env bash
# A settings file that is not text, a value that holds a zero byte and scene
# numbers no scene means are each named whole on standard error, the defaults
# are used, and the run ends with status 3 and a last line that counts them.
source "$(dirname "$0")/lib/common.bash"

export SDL_AUDIODRIVER=dummy
run_short() {
  set +e
  timeout 120 "$kelm" --no-dialog --windowed --width 320 --height 180 --start 30 --end 30.5 \
    >"$work/stdout.txt" 2>"$work/stderr.txt"
  status=$?
  set -e
  grep -v '^fact: ' "$work/stderr.txt" >"$work/said.txt" || true
}

# A megabyte of noise where the settings belong.
head -c 1000000 /dev/urandom >data/demo.ini
run_short
[ "$status" -eq 3 ] || fail "a binary settings file ended with status $status: $(cat "$work/said.txt")"
grep -q "^Settings: data/demo.ini is not a text file ([0-9]* of its [0-9]* lines hold zero bytes or control characters); every setting takes its default$" \
  "$work/said.txt" || fail "the binary settings file was not named: $(cat "$work/said.txt")"
[ "$(grep -c "is not a text file" "$work/said.txt")" -eq 1 ] || fail "named more than once"

"$build/bin/kelm-pack" extract data/data.rar data/demo.ini -o "$work/demo.ini" >/dev/null
# A zero byte in the soundtrack's name; an overflow and a huge light in a scene section.
awk '/^SOUNDTRACK=/{printf "SOUNDTRACK=data/mu%csic.ogg\n", 0; next}
     /^\[ARENA\]/{print; print "LIGHT_INTENSITY=1e309"; print "SPECULAR_INTENSITY=-1e30"; next}
     /^\[ARENA\]/,/^$/{if ($0 ~ /^(LIGHT|SPECULAR)_INTENSITY=/) next} {print}' "$work/demo.ini" >data/demo.ini
run_short
[ "$status" -eq 3 ] || fail "damaged settings ended with status $status: $(cat "$work/said.txt")"
grep -qx "Settings: data/demo.ini: the value of SOUNDTRACK in \[MUSIC\] holds a zero byte; the default is used" \
  "$work/said.txt" || fail "the zero byte was not named: $(cat "$work/said.txt")"
grep -qx "Settings: data/demo.ini: LIGHT_INTENSITY in \[ARENA\] reads inf, not a number from 0 to 1000; the default 1 is used" \
  "$work/said.txt" || fail "the overflow was not named: $(cat "$work/said.txt")"
grep -qx "Settings: data/demo.ini: SPECULAR_INTENSITY in \[ARENA\] reads -1e+30, not a number from 0 to 1000; the default 1 is used" \
  "$work/said.txt" || fail "the negative light was not named: $(cat "$work/said.txt")"
tail -n 1 "$work/said.txt" | grep -q "^Kelm: 3 failures named above" || fail "the last line: $(tail -n 1 "$work/said.txt")"
rm -f data/demo.ini
left="$(leftover_data_files)"
[ -z "$left" ] || fail "files left in data/: $left"
echo "settings_damage: ok"
