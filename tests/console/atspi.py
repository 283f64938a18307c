#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The window as a screen reader meets it over AT-SPI: the tree with each
node's role, name and description, where focus is, and Memo2's text read
after Ecode Memory has been pressed and its outcome box dismissed.
With --check it fails on an interactive node without a name, on a window
that is not a frame and on an output that cannot be read."""
import subprocess
import sys
import time

import pyatspi

BOXES = {"dialog", "alert"}
INTERACTIVE = {"push button", "toggle button", "check box", "text", "password text", "progress bar"}


def wait(what, seconds=30):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = what()
        if found:
            return found
        time.sleep(0.1)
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
    subprocess.run(["xdotool", "search", "--sync", "--name", "Test Qorvex DLL", "windowfocus", "--sync"],
                   check=False, timeout=20, capture_output=True)
    wait(lambda: window.getState().contains(pyatspi.STATE_ACTIVE), 10)


def nodes(node, depth=0):
    yield node, depth
    for child in node:
        if child is not None:
            yield from nodes(child, depth + 1)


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


def find(root, role, name):
    for node, _ in nodes(root):
        if node.getRoleName() == role and node.name == name:
            return node
    return None


def focused(root):
    for node, _ in nodes(root):
        if node.getState().contains(pyatspi.STATE_FOCUSED):
            return f"{node.getRoleName()} {node.name!r}"
    return "(nothing)"


def main():
    check = "--check" in sys.argv
    failures = []
    app = wait(application)
    if app is None:
        print("atspi: the program did not appear on the accessibility bus")
        return 1
    window = app[0]
    givefocus(window)
    print("tree:")
    for node, depth in nodes(app):
        print("  " * depth + describe(node))
    unnamed = [describe(n) for n, _ in nodes(window) if n.getRoleName() in INTERACTIVE and not n.name]
    print(f"interactive nodes without a name: {len(unnamed)}")
    print(f"focus at start: {focused(app)}")
    if window.getRoleName() != "frame":
        failures.append(f"the window is a {window.getRoleName()}, not a frame")
    if unnamed:
        failures.append(f"{len(unnamed)} unnamed interactive nodes")

    button = find(window, "push button", "Ecode Memory")
    if button is None:
        failures.append("no push button 'Ecode Memory'")
    else:
        button.queryAction().doAction(0)
        box = wait(lambda: next((c for c in app if c is not None and c.getRoleName() in BOXES), None))
        if box is None:
            failures.append("no outcome box")
        else:
            said = [n.name for n, _ in nodes(box) if n.getRoleName() == "label" and n.name]
            print(f"outcome box: {said!r}")
            ok = next((n for n, _ in nodes(box) if n.getRoleName() == "push button"), None)
            ok.queryAction().doAction(0)
            wait(lambda: all(c is None or c.getRoleName() not in BOXES for c in app), 10)
            givefocus(window)
        outputs = [n for n, _ in nodes(window) if n.getRoleName() == "text" and n.name in ("Output", "")]
        read = [textof(n) for n in outputs if textof(n) is not None]
        print(f"output read after Ecode Memory: {read[-1] if read else None!r}")
        after = wait(lambda: focused(app) if "Ecode" in focused(app) else None, 5) or focused(app)
        print(f"focus after Ecode Memory: {after}")
        if not any(count > 0 for count, _ in read):
            failures.append("the output cannot be read")
    for failure in failures:
        print(f"atspi: {failure}")
    return 1 if check and failures else 0


sys.exit(main())
