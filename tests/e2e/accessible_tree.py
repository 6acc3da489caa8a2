#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What a screen reader reads: the real vimbrel in a private Xvfb, its
accessible tree read over AT-SPI on a private session bus.

Usage (under dbus-run-session): accessible_tree.py PATH_TO_VIMBREL ARTEFACT_FOLDER
"""

import os
import sys

sys.dont_write_bytecode = True  # keep the source tree clean

from harness import CAPTION, Session, fail, poll, run_atspi_scenario  # noqa: E402

NAME = "accessible_tree"


class AccessibleSession(Session):
    def environment(self):
        env = super().environment()
        # Qt starts its AT-SPI bridge only when asked, or for a running reader.
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env["DBUS_SESSION_BUS_ADDRESS"] = os.environ["DBUS_SESSION_BUS_ADDRESS"]
        return env


def application(pyatspi, pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:  # an application that left meanwhile
            continue
    return None


def controls(node, found=None):
    """(role, name, description) of every accessible below node, list entries
    and menus left out."""
    found = [] if found is None else found
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None:
            continue
        role = child.getRoleName()
        if role in ("list item", "menu bar"):
            continue
        found.append((role, child.name, child.description))
        controls(child, found)
    return found


def status_texts(tree):
    return [name for role, name, _ in tree if role == "label"]


def scenario(s, pyatspi):
    s.add_gifs({"a.gif": "red.gif", "b.gif": "blue.gif"})
    s.write_settings("/", s.folder)
    s.start_program()
    window = s.wait_window(CAPTION)

    def tree():
        s.check_running()
        app = application(pyatspi, s.program.pid)
        if app is None or app.childCount == 0:
            return None
        frame = app.getChildAtIndex(0)
        return [(frame.getRoleName(), frame.name, frame.description)] + controls(frame)

    first = poll("the accessible tree with the first GIF's status",
                 lambda: (lambda t: t if t and "A.GIF" in status_texts(t) else None)(tree()))
    expected = [
        ("frame", CAPTION),
        ("text", "Chemin du GIF"),
        ("list", "Dossiers"),
        ("list", "Fichiers GIF"),
        ("status bar", "Barre d'état"),
        ("animation", "a.gif"),
    ]
    named = {(role, name) for role, name, _ in first}
    for role, name in expected:
        if (role, name) not in named:
            fail("no %s named %r in the accessible tree:\n%s" % (role, name, first))
    if not any(role == "combo box" for role, _, _ in first):
        fail("the drive list is not a combo box:\n%s" % first)
    preview = [d for role, name, d in first if role == "animation"]
    if preview != ["40 × 40 pixels, 80 octets"]:
        fail("the preview is described as %r, expected its size and weight" % preview)
    texts = status_texts(first)
    if len(texts) != 3 or not texts[1].startswith("Taille: ") or not texts[2].startswith("Poids: "):
        fail("the status panels read %r" % texts)

    # The next GIF, chosen from the keyboard: the panels read the new name.
    s.key(window, "Down")
    after = poll("the status line to name the second GIF",
                 lambda: (lambda t: t if t and "B.GIF" in status_texts(t) else None)(tree()))
    if ("animation", "b.gif") not in {(role, name) for role, name, _ in after}:
        fail("the preview is not named after the second GIF:\n%s" % after)
    s.screenshot("second-gif")

    # Off x1 a label tells the frame, its delay and the speed; back at x1 the
    # tree is as it was.
    s.key(window, "bracketleft")
    slower = poll("a label telling the frame at half speed",
                  lambda: (lambda t: t if t and len(status_texts(t)) == 4 else None)(tree()))
    told = [text for text in status_texts(slower) if "/" in text]
    if told != ["1/1 · 100 ms · ×½"]:
        fail("at half speed the labels read %r" % status_texts(slower))
    s.key(window, "BackSpace")
    poll("the frame's label gone at x1",
         lambda: (lambda t: t if t and len(status_texts(t)) == 3 else None)(tree()))


if __name__ == "__main__":
    sys.exit(run_atspi_scenario(NAME, AccessibleSession, scenario, sys.argv))
