#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installed testbench.exe with the stand-in qorvex.dll under wine, on an
# X server (run it under xvfb-run -a) with Qt's windows platform: its window
# shows with its title and client size, Memo1 holds the test text, and Encode
# File then Decode File through the window bring the file's bytes back, each
# with its outcome box.
# Run as: realwindow.sh <cmake> <build folder> <wine64>
set -euo pipefail
cmake=$1 build=$2 wine=$3

work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  "$(dirname "$wine")/wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "realwindow: $*"; exit 1; }

"$cmake" --install "$build" --strip --prefix "$work/testbench" >/dev/null
# A wine prefix of its own: one prefix has one desktop, which the suites
# running offscreen beside this test would share.
export WINEPREFIX="$work/wine"
"$wine" wineboot --init >/dev/null 2>&1
# wineboot's server goes down a moment after it returns and would take the
# program with it: wait for it first.
"$(dirname "$wine")/wineserver" -w
# The file the round trip encodes: bytes of every value, not a whole number
# of any block size.
head -c 300001 /dev/urandom >"$work/plain.bin"
winwork="Z:${work//\//\\}"

# xdotool's search walks the window tree, and a window that goes away
# meanwhile (windows come and go while the program starts and works) ends
# it with BadWindow: such a search is made again. windows <title regex>
# prints the visible windows so titled, none when there is none, and fails
# when it could not look.
windows() {
  local found
  if found=$(xdotool search --onlyvisible --name "$1" 2>"$work/xerrors"); then
    printf '%s\n' "$found"
    return 0
  fi
  [ ! -s "$work/xerrors" ]
}
waitforwindow() { # title regex, seconds: the first such window, once there
  local found deadline=$((SECONDS + $2))
  while [ "$SECONDS" -lt "$deadline" ]; do
    found=$(windows "$1" | head -n 1) && [ -n "$found" ] && echo "$found" && return 0
    sleep 0.2
  done
  return 1
}

# The user's part of the registry, without the times wine keeps with each
# key and without the key of the view settings of wine's own file dialog:
# as the program finds it, and after it has ended.
userregistry() {
  sed -e 's/^\(\[.*\]\) [0-9]*$/\1/' -e '/^#time=/d' \
    -e '/^\[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Advanced\]/,/^$/d' "$WINEPREFIX/user.reg"
}
userregistry >"$work/user.before"

"$wine" "$work/testbench/testbench.exe" &
pid=$!
id=$(waitforwindow '^Test Qorvex DLL$' 120) || fail "no window titled \"Test Qorvex DLL\""

# wine gives the X window the client area; the frame is its own.
info=$(xwininfo -id "$id")
field() { sed -n "s/^ *$1: *//p" <<<"$info"; }
[ "$(field Width)x$(field Height)" = 1106x833 ] || fail "client area $(field Width) x $(field Height), wanted 1106 x 833"
# A fixed frame: wine offers the window manager resizing (the Motif hints'
# resize function 0x2 and resize handles 0x4) for a sizing border only.
motif=$(xprop -id "$id" _MOTIF_WM_HINTS)
read -r functions decorations < <(sed -n 's/.* = [^,]*, \([^,]*\), \([^,]*\),.*/\1 \2/p' <<<"$motif")
[ -n "$functions" ] || fail "no Motif hints: $motif"
(((functions & 0x2) == 0 && (decorations & 0x4) == 0)) || fail "the frame can be sized: $motif"

# Clicks and keys at client coordinates of the window.
click() { xdotool mousemove --window "$id" "$1" "$2" click 1; }
keys() { xdotool key --clearmodifiers "$@"; }
clipboard() { xclip -o -selection clipboard 2>/dev/null; }
settext() { # x y text: replaces an edit's text
  click "$1" "$2"
  keys ctrl+a BackSpace
  xdotool type --delay 5 "$3"
}

# Memo1's whole text through the clipboard. Wine hands it to X with its
# line ends as LF, so the CRs come back by count.
first='!"#$%&'"'"'()*+,-./0123456789:;<=>?@ABCD'
click 200 400
keys ctrl+a ctrl+c
for _ in $(seq 1 100); do
  [ "$(clipboard | head -n 1 | tr -d '\r')" = "$first" ] && break
  sleep 0.2
done
clipboard >"$work/memo1.txt"
lines=$(wc -l <"$work/memo1.txt")
bytes=$(wc -c <"$work/memo1.txt")
crs=$(tr -cd '\r' <"$work/memo1.txt" | wc -c)
[ "$crs" -eq 0 ] && bytes=$((bytes + lines))
[ "$bytes" -eq 3224418 ] || fail "Memo1 holds $bytes bytes, wanted 3224418"
[ "$((lines + 1))" -eq 29655 ] || fail "Memo1 holds $((lines + 1)) lines, wanted 29655"

# The outcome box of an operation: its text, copied as Windows message boxes
# give it with Ctrl+C, then dismissed.
outcome() { # the operation, for the message
  local box left
  box=$(waitforwindow '^testbench$' 120) || fail "$1: no outcome box"
  printf '' | xclip -selection clipboard
  for _ in $(seq 1 50); do
    xdotool key --window "$box" ctrl+c
    sleep 0.2
    clipboard | grep -q '^[0-9]' && break
  done
  clipboard | grep -q '^0 ' || fail "$1: the box says \"$(clipboard | tr '\r\n' '  ')\", wanted code 0"
  xdotool key --window "$box" Return
  for _ in $(seq 1 100); do
    left=$(windows '^testbench$') && [ -z "$left" ] && return 0
    sleep 0.2
  done
  fail "$1: the outcome box stayed"
}

settext 250 107 "$winwork\\plain.bin"
settext 780 107 "$winwork\\plain.bin.qvx"
click 89 140
outcome "Encode File"
[ -s "$work/plain.bin.qvx" ] || fail "Encode File wrote no file"
cmp -s "$work/plain.bin" "$work/plain.bin.qvx" && fail "Encode File left the bytes as they were"

click 616 140
outcome "Decode File"
cmp "$work/plain.bin" "$work/Decoded_plain.bin.qvx" || fail "Decode File did not bring the bytes back"
kill -0 "$pid" || fail "the program ended"

# The file dialog: Button9's takes a name typed into its name box; the
# delete button's then starts with an empty name box, not that file's name.
filedialog() { # the open dialog, once it shows: the program's other large window
  local w deadline=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$deadline" ]; do
    for w in $(xdotool search --onlyvisible --class '^testbench\.exe$' 2>/dev/null); do
      [ "$w" != "$id" ] && [ "$(xwininfo -id "$w" | sed -n 's/^ *Width: *//p')" -ge 300 ] && echo "$w" && return 0
    done
    sleep 0.2
  done
  return 1
}
click 513 107
dialog=$(filedialog) || fail "Button9 showed no dialog"
xdotool type --delay 5 "$winwork\\plain.bin"
keys Return
for _ in $(seq 1 100); do xwininfo -id "$dialog" 2>/dev/null | grep -q IsViewable || break; sleep 0.2; done
click 513 186
dialog=$(filedialog) || fail "the delete button showed no dialog"
# Its name box has the focus: what it holds, with an x typed after it.
printf '' | xclip -selection clipboard
keys ctrl+End
xdotool type x
keys ctrl+a ctrl+c
for _ in $(seq 1 50); do [ -n "$(clipboard)" ] && break; sleep 0.2; done
[ "$(clipboard)" = x ] || fail "the delete dialog's name box started with \"$(clipboard | sed 's/x$//')\""
keys Escape

# Closed, the program leaves nothing in the registry once its server has
# written it out.
keys --window "$id" alt+F4
for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$pid" 2>/dev/null && fail "the program did not end on Alt+F4"
wait "$pid" || fail "the program ended with code $?"
pid=
"$(dirname "$wine")/wineserver" -w
userregistry >"$work/user.after"
diff "$work/user.before" "$work/user.after" >"$work/user.diff" ||
  fail "the registry differs after the run: $(cat "$work/user.diff")"
