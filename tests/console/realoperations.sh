#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program and library on an X server whose screen holds the whole
# window (run it under xvfb-run -a -s "-screen 0 1920x1080x24"), driven as a
# user would:
# - Delete File asks first; No (Escape, the default) keeps the file and
#   shows nothing more; Yes deletes it and shows the outcome.
# - A close while the library works without a callback comes too late to
#   stop it: the encode completes, and its outcome box holds one line more
#   than a plain success does. Then the program ends.
# The program is held with SIGSTOP while the clicks that must meet inside
# one operation are queued, so that nothing waits on a clock.
set -euo pipefail
program=$(realpath "$1")
work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill -CONT "$pid" 2>/dev/null || true; kill "$pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
head -c 100000 /dev/urandom >victim.bin
head -c 3000000 /dev/urandom >plain.bin

fail() { echo "realoperations: $*"; exit 1; }

"$program" &
pid=$!
main=$(timeout 60 xdotool search --sync --onlyvisible --name '^Test Qorvex DLL$' | head -n 1)
[ -n "$main" ] || fail "no window titled \"Test Qorvex DLL\""
info=$(xwininfo -id "$main")
field() { sed -n "s/^ *$1: *//p" <<<"$info"; }
left=$(field 'Absolute upper-left X')
top=$(field 'Absolute upper-left Y')
width=$(field Width)

# A point of the design (1106 pixels wide), scaled as the window is.
click() {
  xdotool mousemove --sync $((left + $1 * width / 1106)) $((top + $2 * width / 1106)) click 1
}
edit1() { click 255 107; }
edit3() { click 783 107; }
edit2() { click 255 187; }
button1() { click 89 140; }
button2() { click 74 220; }
checkbox1() { click 35 17; }

# The boxes are the program's other visible windows. Waits for one that
# was not seen before, and makes it the active one.
seen=" $main "
nextbox() {
  local id
  for ((tries = 0; tries < 100000; ++tries)); do
    for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      if [[ "$seen" != *" $id "* ]] && xprop -id "$id" WM_TRANSIENT_FOR 2>/dev/null | grep -q window; then
        seen+="$id "
        box=$id
        xdotool windowfocus --sync "$box"
        return 0
      fi
    done
  done
  fail "no new box: $1"
}
height() { xwininfo -id "$1" | sed -n 's/^ *Height: *//p'; }

# Delete File: asked, No keeps the file and nothing follows.
xdotool windowfocus --sync "$main"
edit2
xdotool type --delay 1 victim.bin
button2
nextbox "the delete question"
xdotool key Escape
# A box after No would block this second click; the next box must be the
# question again, answered Yes this time.
button2
nextbox "the delete question, again"
xdotool key alt+y
nextbox "the delete outcome"
[ ! -e victim.bin ] || fail "victim.bin is still there after Yes"
plain=$(height "$box")
xdotool key Return

# Encode File without a callback, and the close queued behind the click.
xdotool windowfocus --sync "$main"
checkbox1
edit1
xdotool type --delay 1 plain.bin
edit3
xdotool type --delay 1 plain.enc
kill -STOP "$pid"
button1
python3 - "$main" <<'PY'
# WM_DELETE_WINDOW, as a window manager sends it for the close box.
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class clientmessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class event(ctypes.Union):
    _fields_ = [("xclient", clientmessage), ("pad", ctypes.c_long * 24)]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(event)]
display = x.XOpenDisplay(None)
window = int(sys.argv[1])
e = event()
e.xclient.type = 33  # ClientMessage
e.xclient.window = window
e.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
e.xclient.format = 32
e.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(display, window, 0, 0, ctypes.byref(e))
x.XSync(display, 0)
x.XCloseDisplay(display)
PY
kill -CONT "$pid"
nextbox "the encode outcome"
late=$(height "$box")
[ "$late" -gt "$plain" ] || fail "the outcome of the late cancel is $late high, a plain one $plain"
[ "$(stat -c %s plain.enc)" -gt 3000000 ] || fail "plain.enc is not complete"
xdotool key Return
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "the program ended with $status"
