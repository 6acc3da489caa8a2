#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real vimbrel on Wayland: weston on a private socket, the program with
no X display at all, Qt's own title bar.

weston's headless backend has no input device, and Debian's weston has no
test protocol to make one, so weston runs with its X11 backend inside a
private Xvfb: xdotool types and clicks into weston's output, which hands the
keys and clicks to the program over Wayland. The program's windows are
watched over AT-SPI on a private session bus.

Usage (under dbus-run-session): wayland_smoke.py PATH_TO_VIMBREL ARTEFACT_FOLDER
"""

import os
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean

from harness import (  # noqa: E402
    run_atspi_scenario, CAPTION, FAREWELL_TITLE, HELP_TITLE, Session, WAIT, _die_with_parent, fail, poll, px)

NAME = "wayland_smoke"
SOCKET = "vimbrel-wayland"
DESKTOP_BLUE = (0x3A, 0x6E, 0xA5)
# Qt's own title bar on weston: 30 pixels high, 3 at the sides; its buttons
# sit left of the right edge of the inner area.
TITLE_HEIGHT = 30
MAXIMIZE_FROM_RIGHT = 37
CLOSE_FROM_RIGHT = 14
INNER_WIDTH = round(px(6450))


class WaylandSession(Session):
    def __enter__(self):
        super().__enter__()
        try:
            self._start_weston()
        except BaseException:
            self.close()
            raise
        return self

    def _start_weston(self):
        if shutil.which("weston") is None:
            fail("weston is not installed (scripts/install-deps.sh --test installs it)")
        env = self.environment()
        # weston takes the pointer from the moment it enters its output
        # window; a pointer already inside when the window maps may never be
        # seen, and weston keeps it at (0, 0), where its panel launches a
        # terminal on each click. The output leaves a margin at the right and
        # bottom for the pointer to wait in, and the first click comes in.
        self.xdotool("mousemove", "--sync", 1020, 764)
        weston = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", "--use-pixman", "--socket=" + SOCKET,
             "--width=1012", "--height=756", "--idle-time=0"],
            env=env, stdin=subprocess.DEVNULL, stdout=self._log("weston"),
            stderr=subprocess.STDOUT, preexec_fn=_die_with_parent)
        self.children.append(weston)
        poll("weston's socket", lambda: weston.poll() is None and os.path.exists(
            os.path.join(self.runtime_dir, SOCKET)) or (weston.poll() is not None and fail(
                "weston ended (see %s)" % self._log_path("weston"))))
        self.output = poll("weston's output window", lambda: self.x(
            ["xdotool", "search", "--class", "weston"], check=False).split())[0]

    def start_program(self, exe=None, arguments=()):
        env = self.environment()
        del env["DISPLAY"]
        env.update({
            "QT_QPA_PLATFORM": "wayland",
            "WAYLAND_DISPLAY": SOCKET,
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "DBUS_SESSION_BUS_ADDRESS": os.environ["DBUS_SESSION_BUS_ADDRESS"],
        })
        self.program = subprocess.Popen(
            [exe or self.exe] + list(arguments), cwd=self.home, env=env,
            stdin=subprocess.DEVNULL, stdout=self._log("vimbrel"),
            stderr=subprocess.STDOUT, preexec_fn=_die_with_parent)
        return self.program

    def press(self, *keys):
        self.xdotool("windowfocus", "--sync", self.output)
        self.xdotool("key", "--clearmodifiers", *keys)


def windows(pyatspi, s):
    """Names of the program's shown windows, over AT-SPI."""
    s.check_running()
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is None or app.get_process_id() != s.program.pid:
                continue
            names = []
            for j in range(app.childCount):
                window = app.getChildAtIndex(j)
                if window is not None and window.getState().contains(pyatspi.STATE_SHOWING):
                    names.append(window.name)
            return names
        except Exception:
            return []
    return []


def inner_origin(s):
    """Top left of the main window's inner area on weston's output, from the
    two desktop-blue shadows (the preview's ends 6015 twips from the inner
    area's left, the lists' 3975 twips from its top)."""
    # weston zooms a new window in and may place it again: the box counts
    # once two looks in a row agree on it.
    last = [None]

    def found():
        shot = s.grab()
        count, box = shot.find(DESKTOP_BLUE)
        seen, last[0] = last[0], (box if count > 1000 else None)
        return box if seen is not None and seen == last[0] else None

    box = poll("the main window on weston's output", found)
    return box[2] + 1 - round(px(240 + 2520 + 3255)), box[3] + 1 - round(px(300 + 540 + 3135))


def scenario(s, pyatspi):
    s.add_gifs({"a.gif": "red.gif", "b.gif": "blue.gif"})
    s.write_settings("/", s.folder)
    s.start_program()
    poll("the main window to show", lambda: CAPTION in windows(pyatspi, s))
    origin = inner_origin(s)
    s.screenshot("mapped")
    # weston gives the keyboard to the window the user clicks, here on its
    # bare left margin.
    s.click(origin[0] + 8, origin[1] + 200)

    s.press("F1")
    poll("the help box", lambda: HELP_TITLE in windows(pyatspi, s))
    s.press("Return")
    poll("the help box to close", lambda: HELP_TITLE not in windows(pyatspi, s))

    # The delete box is titled by the file's path, shortened to fit. weston
    # gives the keyboard back on a click, not when a box closes.
    s.click(origin[0] + 8, origin[1] + 200)
    s.press("Delete")
    poll("the delete box", lambda: [n for n in windows(pyatspi, s) if n != CAPTION])
    s.press("Escape")
    poll("the delete box to close", lambda: windows(pyatspi, s) == [CAPTION])
    if s.folder_names() != ["a.gif", "b.gif"]:
        fail("the folder holds %s after a delete given up" % s.folder_names())

    # Qt's title bar offers maximize whatever the window asks for; it must
    # leave the window as it was.
    right = origin[0] + INNER_WIDTH
    title_y = origin[1] - TITLE_HEIGHT // 2
    s.click(right - MAXIMIZE_FROM_RIGHT, title_y)
    time.sleep(1.0)  # a compositor's round trip; the checks below poll anyway
    s.check_running()
    if inner_origin(s) != origin:
        fail("the window moved or grew after maximize")
    s.screenshot("after-maximize")

    s.click(right - CLOSE_FROM_RIGHT, title_y)
    poll("the farewell box", lambda: FAREWELL_TITLE in windows(pyatspi, s))
    s.press("Return")
    status = s.wait_exit()
    if status != 0:
        fail("vimbrel ended with status %s" % status)
    settings = s.read_settings()
    if settings.get("DIR1") != s.folder:
        fail("the stored folder is %r, expected %r" % (settings.get("DIR1"), s.folder))


if __name__ == "__main__":
    sys.exit(run_atspi_scenario(NAME, WaylandSession, scenario, sys.argv))
