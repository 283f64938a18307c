#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The window as a screen reader meets it over AT-SPI: the tree with each
node's role, name and description, where focus is, and Memo2's text read
after Ecode Memory has been pressed and its outcome box dismissed.
With --check it fails on an interactive node without a name, on a window
that is not a frame, on an output that cannot be read, on a test text whose
count, end or caret does not agree with the text, on an outcome box not
named for its operation and on a new log block that is not announced."""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

BOXES = {"dialog", "alert"}
INTERACTIVE = {"push button", "toggle button", "check box", "text", "password text", "progress bar"}
# Only ends a hang: each wait returns as soon as what it waits for is there,
# however long the loaded machine takes to get there.
CEILING = 60
# A walk meets a vanished object only while a box closes or the tree
# changes; this many in a row means the program is gone.
RETRIES = 100


def settled(walk):
    """walk(), again from the start when an object it met went away on the
    way (a closing box takes its nodes with it): its answer then describes
    the tree as it is now."""
    for attempt in range(RETRIES):
        try:
            return walk()
        except GLib.GError:
            if attempt + 1 == RETRIES:
                raise
    return None


def pump(seconds):
    """Sleeps while delivering the events that listeners wait for."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= end:
            return
        time.sleep(0.02)


def wait(what, seconds=CEILING):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = settled(what)
        if found:
            return found
        pump(0.1)
    return None


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "testbench":
            for child in app:
                if child is not None and child.getRoleName() in ("frame", "filler", "window"):
                    return app
    return None


def givefocus(window):
    """What a window manager does for a window that is shown or that a box
    closed over: Xvfb has none."""
    try:
        subprocess.run(["xdotool", "search", "--sync", "--name", "Test Qorvex DLL", "windowfocus", "--sync"],
                       check=False, timeout=CEILING, capture_output=True)
    except subprocess.TimeoutExpired:
        return
    wait(lambda: window.getState().contains(pyatspi.STATE_ACTIVE))


def walked(node, depth=0):
    yield node, depth
    for child in node:
        if child is not None:
            yield from walked(child, depth + 1)


def nodes(root):
    """Every node under root with its depth, from one whole walk."""
    return settled(lambda: list(walked(root)))


def textof(node, limit=60):
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    return text.characterCount, text.getText(0, min(limit, text.characterCount))


def describe(node):
    states = node.getState()
    line = f"{node.getRoleName()} name={node.name!r}"
    if node.description:
        line += f" description={node.description!r}"
    if states.contains(pyatspi.STATE_FOCUSED):
        line += " [focused]"
    labels = [t.name for r in node.getRelationSet() if r.getRelationType() == pyatspi.RELATION_LABELLED_BY
              for t in (r.getTarget(i) for i in range(r.getNTargets()))]
    if labels:
        line += f" labelled-by={labels!r}"
    text = textof(node)
    if text is not None and node.getRoleName() != "label":
        line += f" text[{text[0]}]={text[1]!r}"
    return line


def find(root, role, name=None):
    for node, _ in walked(root):
        if node.getRoleName() == role and (name is None or node.name == name):
            return node
    return None


def focused(root):
    for node, _ in walked(root):
        if node.getState().contains(pyatspi.STATE_FOCUSED):
            return f"{node.getRoleName()} {node.name!r}"
    return "(nothing)"


def openbox(app):
    return next((c for c in app if c is not None and c.getRoleName() in BOXES), None)


def readybox(app):
    """The open box once its button is there: its labels come with it."""
    box = openbox(app)
    return box if box is not None and find(box, "push button") is not None else None


def readoutput(window):
    """Memo2's text as (count, start), once it holds any."""
    read = [textof(n) for n, _ in walked(window) if n.getRoleName() == "text" and n.name in ("Output", "")]
    return next((text for text in reversed(read) if text is not None and text[0] > 0), None)


def units(text):
    """Its length in UTF-16 units, Qt's offsets."""
    return len(text.encode("utf-16-le")) // 2


def checktesttext(window, failures):
    """The count is the text's, its end reads back, the caret goes far in."""
    memo = settled(lambda: find(window, "text", "Test text"))
    if memo is None:
        failures.append("no text 'Test text'")
        return
    text = settled(memo.queryText)
    count = settled(lambda: text.characterCount)
    whole = settled(lambda: text.getText(0, count))
    tail = settled(lambda: text.getText(count - 10, count))
    settled(lambda: text.setCaretOffset(1000000))
    caret = settled(lambda: text.caretOffset)
    print(f"test text: count {count}, read {units(whole)} units, end {tail!r}, caret at {caret}")
    if units(whole) != count:
        failures.append(f"the test text counts {count} but gives {units(whole)}")
    if not tail or not whole.endswith(tail):
        failures.append(f"the test text's end reads {tail!r}")
    if caret != 1000000:
        failures.append(f"the caret set to 1000000 is at {caret}")


def main():
    check = "--check" in sys.argv
    failures = []
    app = wait(application)
    if app is None:
        print("atspi: the program did not appear on the accessibility bus")
        return 1
    window = settled(lambda: app[0])
    givefocus(window)
    print("tree:")
    for line in settled(lambda: ["  " * depth + describe(node) for node, depth in walked(app)]):
        print(line)
    unnamed = settled(lambda: [describe(n) for n, _ in walked(window)
                               if n.getRoleName() in INTERACTIVE and not n.name])
    print(f"interactive nodes without a name: {len(unnamed)}")
    print(f"focus at start: {settled(lambda: focused(app))}")
    if settled(window.getRoleName) != "frame":
        failures.append(f"the window is a {settled(window.getRoleName)}, not a frame")
    if unnamed:
        failures.append(f"{len(unnamed)} unnamed interactive nodes")

    checktesttext(window, failures)
    inserted = []

    def heard(event):
        if event.source is not None and event.source.name == "Result":
            inserted.append(event.any_data)

    pyatspi.Registry.registerEventListener(heard, "object:text-changed:insert")
    button = settled(lambda: find(window, "push button", "Ecode Memory"))
    if button is None:
        failures.append("no push button 'Ecode Memory'")
    else:
        settled(lambda: button.queryAction().doAction(0))
        box = wait(lambda: readybox(app))
        if box is None:
            failures.append("no outcome box")
        else:
            said = settled(lambda: [n.name for n, _ in walked(box) if n.getRoleName() == "label" and n.name])
            named = settled(lambda: (box.name, box.description))
            print(f"outcome box: {said!r}, named {named!r}")
            if named[0] != "Result of Encode Memory" or named[1] not in said:
                failures.append(f"the outcome box is named {named!r}")
            settled(lambda: find(box, "push button").queryAction().doAction(0))
            if not wait(lambda: openbox(app) is None):
                failures.append("the outcome box did not close")
            givefocus(window)
        block = wait(lambda: "=" * 60 in "".join(inserted))
        print(f"announced in Result: {''.join(inserted)!r}")
        if not block or "Encode Memory" not in "".join(inserted):
            failures.append("the new log block was not announced")
        read = wait(lambda: readoutput(window))
        print(f"output read after Ecode Memory: {read!r}")
        # Only shown, not judged: a few seconds for focus to come back.
        after = wait(lambda: focused(app) if "Ecode" in focused(app) else None, 5) or settled(lambda: focused(app))
        print(f"focus after Ecode Memory: {after}")
        if read is None:
            failures.append("the output cannot be read")
    for failure in failures:
        print(f"atspi: {failure}")
    return 1 if check and failures else 0


sys.exit(main())
