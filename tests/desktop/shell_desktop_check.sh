#!/usr/bin/env bash
# The main window's desktop behaviour under a real window manager (openbox) and tray host
# (trayer) on Xvfb, driven with xdotool: every theme, the tray menu, the main-window hot key,
# snapping of a dragged function window, carrying it along, and auto-hide at the top edge.
# Prints one line per check and leaves screenshots in OUT (look at them).
#   tests/desktop/shell_desktop_check.sh build/dev OUT
set -u
build=$(cd "$1" && pwd)
out=$(mkdir -p "$2" && cd "$2" && pwd)
work=$(mktemp -d)
mkdir -p "$work/home/Modules"
cp "$build/testmodules/Modules/libtestmodule.so" "$work/home/Modules/"
failures=0
pids=()

cleanup() {
  [ -p "$work/in" ] && echo quit > "$work/in" 2>/dev/null
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# until CMD...: runs CMD every 0.1 s until it succeeds (at most 10 s).
until_ok() {
  for _ in $(seq 100); do "$@" && return 0; sleep 0.1; done
  return 1
}
check() {  # check NAME CMD...
  local name="$1"; shift
  if until_ok "$@"; then echo "ok    $name"; else echo "FAIL  $name"; failures=$((failures + 1)); fi
}

Xvfb -displayfd 3 -screen 0 1280x800x24 3>"$work/display" 2>/dev/null &
pids+=($!)
until_ok test -s "$work/display" || { echo "no Xvfb"; exit 1; }
export DISPLAY=":$(cat "$work/display")"
openbox >/dev/null 2>&1 &
pids+=($!)
until_ok sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window' || { echo "no openbox"; exit 1; }
trayer --edge bottom --align right --widthtype pixel --width 120 --height 28 --SetDockType true \
  --transparent false >/dev/null 2>&1 &
pids+=($!)
until_ok sh -c 'xwininfo -root -tree | grep -q -i panel'

mkfifo "$work/in"
tail -f "$work/in" | ASAN_OPTIONS=detect_leaks=0 "$build/bin/shell_driver" "$work/home" \
  >"$work/out" 2>"$work/err" &
pids+=($!)
until_ok grep -q ready "$work/out" || { echo "the driver did not start"; exit 1; }
say() { echo "$*" > "$work/in"; }
# geom NAME: "L T W H shown|hidden" of the main window or a function window, as the program has it.
geom() {
  local before
  before=$(grep -c '^end' "$work/out")
  say geometry
  for _ in $(seq 50); do [ "$(grep -c '^end' "$work/out")" -gt "$before" ] && break; sleep 0.1; done
  awk -v n="$1" '$1 == n { line = $2 " " $3 " " $4 " " $5 " " $6 } END { print line }' "$work/out"
}
field() { geom "$1" | cut -d' ' -f"$2"; }
shot() { import -window root "$out/$1.png"; }

# Predicates for check: is FIELD of WINDOW (1 left, 2 top, 3 width, 4 height, 5 shown) OP VALUE.
is() { local v; v=$(field "$1" "$2"); [ -n "$v" ] && [ "$v" "$3" "$4" ]; }
touches_main() { [ $(($(field Func_msgnew 1) + $(field Func_msgnew 3))) -eq "$(field main 1)" ]; }

say "open TestModule1 Func_msgnew"
check "function window opens" is Func_msgnew 5 = shown

# Themes: one contact sheet.
names=(颜色恢复 贵族紫 水晶蓝 天际蓝 苹果绿 沙漠黄 玫瑰红 雅典灰 巧克力 粉红色)
values=("240|131|0|" "220|163|255|" "151|218|255|" "0|187|255|" "186|255|76|" "255|223|125|"
  "255|127|141|" "206|197|170|" "145|112|112|" "255|204|204|")
sheet=()
for i in "${!values[@]}"; do
  say "setting backgroundcolor ${values[$i]}"
  sleep 0.5  # for the screenshot only: the repaint is not observable from here
  import -window root -crop 965x620+0+90 +repage "$work/theme$i.png"
  sheet+=(-label "${names[$i]}" "$work/theme$i.png")
done
montage "${sheet[@]}" -font WenQuanYi-Zen-Hei -pointsize 16 -tile 5x2 -geometry 386x248+4+4 \
  -background '#222' -fill white "$out/themes.png"
say "setting backgroundcolor 240|131|0|"

# The tray menu, opened with the right button on the icon at the tray's right end.
xdotool mousemove 1266 786 click 3
sleep 0.5
shot tray-menu
xdotool key Escape

# Alt+E hides the main window into the tray and brings it back.
xdotool key alt+e
check "Alt+E hides the main window" is main 5 = hidden
shot hotkey-hidden
xdotool key alt+e
check "Alt+E shows it again" is main 5 = shown
shot hotkey-shown

# Alt+D hides the open new-message window and shows it again.
xdotool key alt+d
check "Alt+D hides the new-message window" is Func_msgnew 5 = hidden
xdotool key alt+d
check "Alt+D shows it again" is Func_msgnew 5 = shown

# Drag the function window away, then back to 13 pixels short of the main window: it snaps.
fl=$(field Func_msgnew 1); ft=$(field Func_msgnew 2)
xdotool mousemove $((fl + 300)) $((ft + 9)) mousedown 1
for i in $(seq 10); do xdotool mousemove $((fl + 300 - i * 10)) $((ft + 9 + i * 20)); sleep 0.05; done
xdotool mouseup 1
check "function window dragged away" is Func_msgnew 1 -le $((fl - 90))
sleep 0.6  # the window manager's own adjustments are over before the next drag
fl=$(field Func_msgnew 1); ft=$(field Func_msgnew 2); fw=$(field Func_msgnew 3)
ml=$(field main 1)
gap=13
dx=$((ml - fw - gap - fl))
xdotool mousemove $((fl + 200)) $((ft + 9)) mousedown 1
for i in $(seq 10); do xdotool mousemove $((fl + 200 + dx * i / 10)) $((ft + 9)); sleep 0.05; done
shot drag-before-release
xdotool mouseup 1
check "released 13 px short, it snaps to the main window" touches_main
shot drag-snapped

# Dragging the main window carries the glued function window along.
sleep 0.6
ml=$(field main 1); mt=$(field main 2)
xdotool mousemove $((ml + 100)) $((mt + 9)) mousedown 1
for i in $(seq 10); do xdotool mousemove $((ml + 100 - i * 3)) $((mt + 9 + i * 8)); sleep 0.05; done
xdotool mouseup 1
check "the glued function window is carried along" is Func_msgnew 2 -eq $((ft + 80))
shot carried

# Moved with its right edge 10 pixels short of the screen's and left, the main window slides out
# to the right; the pointer at the screen's edge brings it back flush with it.
sleep 0.6
ml=$(field main 1); mt=$(field main 2); mw=$(field main 3)
dx=$((1280 - 10 - mw - ml))
xdotool mousemove $((ml + 130)) $((mt + 9)) mousedown 1
for i in $(seq 10); do xdotool mousemove $((ml + 130 + dx * i / 10)) $((mt + 9 + 10 * i)); sleep 0.05; done
xdotool mouseup 1
xdotool mousemove 600 600
check "slides out to the right" is main 1 -eq $((1280 - 4))
shot right-slid-out
xdotool mousemove 1279 $((mt + 300))
check "comes back flush with the right edge" is main 1 -eq $((1280 - mw))
shot right-back
xdotool mousemove 600 600
check "slides out again" is main 1 -eq $((1280 - 4))
xdotool mousemove 1279 $((mt + 300))
check "and back" is main 1 -eq $((1280 - mw))

# Moved against the top edge and left, the main window slides out; the pointer on its strip
# brings it back.
sleep 0.6
ml=$(field main 1); mt=$(field main 2)
xdotool mousemove $((ml + 130)) $((mt + 9)) mousedown 1
for i in $(seq 10); do xdotool mousemove $((ml + 130)) $((mt + 9 - (mt - 10) * i / 10)); sleep 0.05; done
xdotool mouseup 1
xdotool mousemove 1000 600
check "slides out at the top" is main 2 -lt 0
shot top-slid-out
xdotool mousemove $((ml + 130)) 1
check "comes back with its top at 0" is main 2 -eq 0
shot top-back
xdotool mousemove 1000 600
check "slides out again when the pointer leaves" is main 2 -lt 0

echo "screenshots in $out"
exit $((failures > 0))
